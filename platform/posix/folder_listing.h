#ifndef PLATFORM_POSIX_FOLDER_LISTING_H_
#define PLATFORM_POSIX_FOLDER_LISTING_H_

// A folder's listing (a DIR stream), owned from the moment it is opened and
// closed on every path.

#include <dirent.h>

#include <memory>
#include <string>

#include "platform/posix/descriptor.h"

namespace platform::posix {

struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, CloseListing>;

// The listing of the folder at `path`; null, with errno set, when it cannot
// be opened.
inline FolderListing OpenListing(const std::string& path) {
  return FolderListing(::opendir(path.c_str()));
}

// The listing of the folder that `folder` holds open, which then owns the
// descriptor; null, with errno set, when it cannot be made, and `folder`
// keeps its descriptor.
inline FolderListing ListingOf(Descriptor& folder) {
  FolderListing listing(::fdopendir(folder.get()));
  if (listing) folder.Release();
  return listing;
}

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_FOLDER_LISTING_H_
