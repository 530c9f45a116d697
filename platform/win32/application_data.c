/* The folders of the current application's data through the Windows
 * Runtime's C interfaces (ApplicationData -> StorageFolder -> IStorageItem). */

#define COBJMACROS
#include "platform/win32/application_data.h"

/* Only the interface ids of windows.storage.h are defined here. */
#include <initguid.h>
#include <windows.storage.h>

/* Calls the interface's own _Release, whose name is pasted from `interface_type`, and skips a null
   pointer, so the cleanup can run on interfaces never obtained; the do-while makes the macro a
   single statement. */
#define RELEASE(interface_type, object)                     \
  do {                                                      \
    if ((object) != NULL) interface_type##_Release(object); \
  } while (0)

HRESULT ReadApplicationDataFolderPath(RoGetActivationFactoryFunction get_activation_factory,
                                      HSTRING class_id, ApplicationDataFolder folder, HSTRING* path,
                                      const char** failed_call) {
  /* Every interface starts null, so the cleanup at done releases exactly those taken before the
     failing step. */
  __x_ABI_CWindows_CStorage_CIApplicationDataStatics* statics = NULL;
  __x_ABI_CWindows_CStorage_CIApplicationData* data = NULL;
  __x_ABI_CWindows_CStorage_CIApplicationData2* data2 = NULL;
  __x_ABI_CWindows_CStorage_CIStorageFolder* storage_folder = NULL;
  __x_ABI_CWindows_CStorage_CIStorageItem* item = NULL;
  HRESULT result;

  *path = NULL;
  *failed_call = "RoGetActivationFactory(Windows.Storage.ApplicationData)";
  /* Each step first names itself in failed_call, so a failure jumps to done with that name left in
     place. */
  result = get_activation_factory(class_id, &IID___x_ABI_CWindows_CStorage_CIApplicationDataStatics,
                                  (void**)&statics);
  if (FAILED(result)) goto done;

  *failed_call = "ApplicationData.Current";
  result = __x_ABI_CWindows_CStorage_CIApplicationDataStatics_get_Current(statics, &data);
  if (FAILED(result)) goto done;

  /* Any folder value other than the cache folder takes the LocalFolder branch. */
  if (folder == kApplicationDataLocalCacheFolder) {
    /* LocalCacheFolder came with the second version of the interface. */
    *failed_call = "ApplicationData.LocalCacheFolder";
    result = __x_ABI_CWindows_CStorage_CIApplicationData_QueryInterface(
        data, &IID___x_ABI_CWindows_CStorage_CIApplicationData2, (void**)&data2);
    if (FAILED(result)) goto done;
    result =
        __x_ABI_CWindows_CStorage_CIApplicationData2_get_LocalCacheFolder(data2, &storage_folder);
  } else {
    *failed_call = "ApplicationData.LocalFolder";
    result = __x_ABI_CWindows_CStorage_CIApplicationData_get_LocalFolder(data, &storage_folder);
  }
  if (FAILED(result)) goto done;

  *failed_call = "IStorageItem.Path";
  /* The path is a property of IStorageItem, so the folder is queried for that interface first. */
  result = __x_ABI_CWindows_CStorage_CIStorageFolder_QueryInterface(
      storage_folder, &IID___x_ABI_CWindows_CStorage_CIStorageItem, (void**)&item);
  if (FAILED(result)) goto done;
  result = __x_ABI_CWindows_CStorage_CIStorageItem_get_Path(item, path);

/* Releases in reverse order of acquisition; the HSTRING stored in path is not released here. */
done:
  RELEASE(__x_ABI_CWindows_CStorage_CIStorageItem, item);
  RELEASE(__x_ABI_CWindows_CStorage_CIStorageFolder, storage_folder);
  RELEASE(__x_ABI_CWindows_CStorage_CIApplicationData2, data2);
  RELEASE(__x_ABI_CWindows_CStorage_CIApplicationData, data);
  RELEASE(__x_ABI_CWindows_CStorage_CIApplicationDataStatics, statics);
  /* failed_call is cleared only when the last call succeeded, so it stays set after any failure. */
  if (SUCCEEDED(result)) *failed_call = NULL;
  return result;
}
