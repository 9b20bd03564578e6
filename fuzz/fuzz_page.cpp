// The page reader on arbitrary bytes: reading must end in a page or a clear
// error, and a page that was read must walk both ways, locate every data
// cell and write back the image it was read from.

#include "model/_DB.h"
#include "model/_Obj.h"
#include "platform/RecordingUserServices.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordingUserServices ui;
    TAlgorithmMessages messages;
    TModelContext ctx{ui, messages};
    TDB db(ctx);
    db.AddPage(0);
    try {
        db.Current->LoadFromImage(data, size);
        db.Upgrade();
    } catch (const Exception&) {
        return 0;
    }
    TPg& page = *db.Current;
    if (page.Version == 1)
        return 0; // the conversion failed and said so; nothing to walk

    // A page that passed its checks walks without complaint.
    try {
        if (page.Algorithm.Size() > 0) {
            TPObj obj(&db.Current);
            obj.Read();
            std::int32_t forward = 0;
            while (obj.Next())
                ++forward;
            std::int32_t back = 0;
            while (obj.Prev())
                ++back;
            if (back != forward)
                std::abort();
        }
    } catch (const EDamagedFile&) {
        std::abort();
    }

    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        page.Data.Section = s;
        page.Data.Row = -1;
        page.Data.Cell = DataSectionCells[static_cast<std::size_t>(s)] - 1;
        page.Data.LocateCell();
        if (page.Data.Section != s)
            std::abort();
    }

    std::string image = page.FileImage("sig");
    TDB again(ctx);
    again.AddPage(0);
    again.Current->LoadFromImage(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    if (again.Current->FileImage("sig") != image)
        std::abort();
    return 0;
}
