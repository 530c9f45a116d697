#ifndef PLATFORM_WIN32_APPLICATION_DATA_H_
#define PLATFORM_WIN32_APPLICATION_DATA_H_

/* The folders of the current application's data, read through the Windows
 * Runtime's ABI interfaces. Written in C: mingw-w64's windows.storage.h
 * declares its enumerations in a way that only its C interface compiles with
 * g++. The Windows Runtime's entry points are not linked (Windows 7 lacks
 * them); the caller binds them by name and passes them in. */

#include <windows.h>
#include <roapi.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef HRESULT(WINAPI* RoGetActivationFactoryFunction)(HSTRING class_id, REFIID iid,
                                                        void** factory);

typedef enum ApplicationDataFolder {
  kApplicationDataLocalCacheFolder,
  kApplicationDataLocalFolder,
} ApplicationDataFolder;

/* Reads the path of `folder` of the current ApplicationData: the activation
 * factory of `class_id` (Windows.Storage.ApplicationData), its Current
 * instance, the folder, and the folder's IStorageItem.Path, which is stored
 * in `path` (the caller deletes the string). On failure returns the failing
 * call's HRESULT and names the call in `failed_call`; every interface taken
 * on the way is released on every path. */
HRESULT ReadApplicationDataFolderPath(RoGetActivationFactoryFunction get_activation_factory,
                                      HSTRING class_id, ApplicationDataFolder folder, HSTRING* path,
                                      const char** failed_call);

#ifdef __cplusplus
}
#endif

#endif /* PLATFORM_WIN32_APPLICATION_DATA_H_ */
