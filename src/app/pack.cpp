// The packer: writes the installer's archive from the files and folders of
// the installed tree. Each is packed by its own name into the archive's
// root folder; folders with everything in them.
//
//   trelmix_pack OUTPUT.z FILE_OR_FOLDER...

#include "installer/_Pack.h"
#include "installer/_Product.h"
#include "platform/Files.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.z FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    try {
        TPack pack(ProductTitle, ProductFolderName);
        pack.Enter(ProductRootFolder);
        for (int i = 2; i < argc; ++i)
            pack.Add(argv[i]);
        pack.Up();
        WriteFileAtomic(argv[1], pack.Bytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
