#pragma once

#include <string>
#include <string_view>

namespace tolvex::request {

// The Content-Disposition value offering a download named fileName (UTF-8), in the form of
// RFC 6266: `attachment; filename="<ASCII stand-in>"; filename*=UTF-8''<percent-encoded>`.
// In the stand-in for clients that know only the first, every character beyond ASCII, every
// control byte and each of " \ / % becomes "_".
std::string AttachmentDisposition(std::string_view fileName);

// The name of a folder's archive: the last segment of the folder's decoded path (the link
// name for a shared folder) with ".zip"; for the top level the host the client asked for
// (without its port) when it is a plain host name, else "folder".
std::string FolderArchiveName(std::string_view decodedPath, std::string_view hostName);

}  // namespace tolvex::request
