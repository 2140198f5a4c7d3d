#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace tolvex::platform {

// Descriptor-level helpers shared by the file modules of this layer.

// Opens a regular file for reading. FIFOs and devices are refused: they could block a reader
// forever or never end. Invalid when it cannot be opened.
UniqueFd OpenRegularFile(const std::string& nativePath);

// Writes all of data, retrying short writes and EINTR.
bool WriteAll(int fd, std::string_view data);

// Reads from the descriptor to its end; nullopt on a read error.
std::optional<std::string> ReadToEnd(int fd);

}  // namespace tolvex::platform
