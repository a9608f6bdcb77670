// A screensaver program file: where its ELF image ends, and the block read
// after it. The end is never past the file, and a block read there is whole.
#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_block.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const std::string& WorkFolder()
{
    return fuzz_files::WorkFolder("elf_image_fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = WorkFolder() + "/program.scr";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const uint64_t end = saver::ElfImageEnd(file);
    QL_FUZZ_CHECK(end <= size);
    if (end > 0) {
        saver::SaverBlock block;
        if (block.Read(file, end) == saver::SaverBlock::Status::kRead) {
            QL_FUZZ_CHECK(!block.FolderName().empty());
            std::string bytes, problem;
            if (const saver::FileEntry* entry = block.Find("MainSWF"))
                block.ReadEntry(*entry, bytes, problem);
        }
    }
    std::remove(file.c_str());
    return 0;
}
