// The settings fake follows the registry's rules that the core relies on.
#include "platform/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

TEST(MemorySettings, KeysAndNamesIgnoreCaseAndKeepTheFirstSpelling)
{
    TMemorySettings s;
    EXPECT_FALSE(s.KeyExists("Software\\Varkoda\\General\\"));
    s.WriteInteger("Software\\Varkoda\\General\\", "Type of output file", 2);
    EXPECT_TRUE(s.KeyExists("software\\varkoda"));
    EXPECT_TRUE(s.KeyExists("\\SOFTWARE\\Varkoda\\General"));
    EXPECT_EQ(s.ReadInteger("Software\\Varkoda\\General", "TYPE OF OUTPUT FILE"), 2);
    s.WriteInteger("Software\\Varkoda\\General", "type of output file", 3);
    EXPECT_EQ(s.StoredName("Software\\Varkoda\\General", "Type of output file"), "Type of output file");
    EXPECT_EQ(s.ValueCount("Software\\Varkoda\\General"), 1u);
    EXPECT_EQ(s.ReadInteger("Software\\Varkoda\\General", "Type of output file"), 3);
    // Cyrillic letters of the code page fold too.
    s.WriteString("K", "\xC8\xEC\xFF", "x"); // Имя
    EXPECT_TRUE(s.ValueExists("K", "\xE8\xCC\xDF"));
}

TEST(MemorySettings, RemovalIgnoresCase)
{
    TMemorySettings s;
    s.WriteString("Software\\Varkoda\\Versions\\AVR", "Destination folder", "/opt");
    s.WriteString("Software\\Varkoda\\General", "Language", "R");
    s.WriteString("Software\\Varkoda\\General", "AutoLoad", "/x.alp");
    s.DeleteValue("SOFTWARE\\varkoda\\general", "language");
    EXPECT_FALSE(s.ValueExists("Software\\Varkoda\\General", "Language"));
    EXPECT_FALSE(s.KeyIsEmpty("Software\\Varkoda\\General"));
    s.DeleteKey("software\\VARKODA\\versions");
    EXPECT_FALSE(s.KeyExists("Software\\Varkoda\\Versions\\AVR"));
    EXPECT_FALSE(s.KeyExists("Software\\Varkoda\\Versions"));
    EXPECT_TRUE(s.KeyExists("Software\\Varkoda\\General"));
    EXPECT_FALSE(s.KeyIsEmpty("Software\\Varkoda")) << "a key below";
    EXPECT_FALSE(s.KeyIsEmpty(""));
    s.DeleteKey("Software");
    EXPECT_TRUE(s.KeyIsEmpty(""));
}

TEST(MemorySettings, ValuesHaveTypes)
{
    TMemorySettings s;
    s.WriteString("K", "Text", "255");
    s.WriteBool("K", "On", true);
    EXPECT_EQ(s.GetDataType("K", "Text"), TRegDataType::rdString);
    EXPECT_EQ(s.GetDataType("K", "On"), TRegDataType::rdInteger);
    EXPECT_EQ(s.GetDataType("K", "Missing"), TRegDataType::rdUnknown);
    EXPECT_THROW(s.ReadInteger("K", "Text"), ERegistryException);
    EXPECT_THROW(s.ReadString("K", "On"), ERegistryException);
    EXPECT_THROW(s.ReadInteger("K", "Missing"), ERegistryException);
    EXPECT_EQ(s.ReadInteger("K", "On"), 1);
    EXPECT_TRUE(s.ReadBool("K", "On"));
    s.WriteBool("K", "On", false);
    EXPECT_FALSE(s.ReadBool("K", "On"));
}

TEST(MemorySettings, FailingWrites)
{
    TMemorySettings s;
    s.FailWrites = true;
    EXPECT_THROW(s.CreateKey("K"), ERegistryException);
    EXPECT_THROW(s.WriteInteger("K", "A", 1), ERegistryException);
    EXPECT_FALSE(s.KeyExists("K"));
    s.FailWrites = false;
    s.FailWriteNumber = 4;
    s.WriteInteger("K", "A", 1);
    EXPECT_THROW(s.WriteInteger("K", "B", 2), ERegistryException);
    EXPECT_FALSE(s.ValueExists("K", "B"));
}

} // namespace
