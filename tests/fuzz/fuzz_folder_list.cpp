// The shared-folder file as arbitrary bytes: reading it never fails on its content, every
// record can be resolved against, and writing the list back and reading it again gives the
// same lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/FolderList.h"
#include "config/FolderListFile.h"
#include "request/FolderResolution.h"
#include "request/PathSplitting.h"

namespace {

using namespace tolvex;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One file per fuzzing process, removed when the process ends.
class TempFile {
public:
    TempFile() : path_("/tmp/fuzz_folder_list." + std::to_string(::getpid()) + ".conf") {}
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::string& TempPath() {
    static const TempFile file;
    return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(TempPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const config::FolderList list = config::LoadFolderList(TempPath());
    Check(list.RecordCount() == list.Lines().size() / 5);
    for (const std::string& line : list.Lines()) {
        Check(line.find_first_of("\r\n") == std::string::npos);
    }
    for (std::size_t k = 0; k < list.RecordCount(); ++k) {
        const request::RequestPathParts parts = request::SplitRequestPath("/" + list.LinkName(k) + "/x");
        const request::FolderResolution where = request::ResolveFolder("/app", list, parts);
        if (parts.FirstSegment == list.LinkName(k) && parts.FirstSegment != "htdocs") {
            Check(where.SharedFolder);
        }
    }
    // a request for a link name that no complete record carries never reaches a cut record
    request::ResolveFolder("/app", list, request::SplitRequestPath("/"));

    config::SaveFolderList(TempPath(), list);
    Check(config::LoadFolderList(TempPath()) == list);
    return 0;
}
