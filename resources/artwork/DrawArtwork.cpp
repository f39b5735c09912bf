// Draws the editor's six bitmaps into a directory:
//   zabrin_draw_artwork <directory>
// The committed copies live in resources/; after changing a painter, run the zabrin_artwork
// target and copy the new files there (the artwork test compares the two).
#include "Artwork.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    for (const artwork::BitmapFile& f : artwork::kBitmapFiles) {
        std::string path = std::string(argv[1]) + "/" + f.file;
        std::vector<uint8_t> bytes = artwork::bitmapFile(f.id);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
        if (std::fclose(out) != 0 || written != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
