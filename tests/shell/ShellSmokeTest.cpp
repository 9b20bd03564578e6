#include "support/ShellRig.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

TEST(ShellSmoke, NewTypeSaveOpen)
{
    TShellRig rig;
    rig.New();
    ASSERT_NE(rig.Core->DB.Current, nullptr);
    EXPECT_EQ(rig.Core->Controller.State(), TControllerState::Editing);
    rig.Window.Answers.push_back(rig.File("p"));
    rig.Core->Controller.Save();
    EXPECT_EQ(rig.Core->DB.Current->FileName, rig.File("p.alp"));
    for (const auto& l : DumpRecords({rig.Core->DB.Current->Algorithm.Memory(), static_cast<std::size_t>(rig.Core->DB.Current->Algorithm.Size())}))
        std::printf("%s\n", l.c_str());
}
