/*
 * Checks an index that maps names to numbers without regard to letter case. The first test takes
 * one index through a fixed sequence of additions, look-ups and removals. The second applies the
 * same random changes to an index and to a std::map and compares the two as it goes. The map is
 * keyed by Folded names, so both spellings of a name meet in one entry there as well.
 */
#include "model/_NameIndex.h"

#include "model/_XStr.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

std::string Folded(std::string_view name)
{
    std::string s;
    for (char c : name)
        s += UpCase(c);
    return s;
}

TEST(NameIndexTest, KeepsTheFirstValueOfANameWhateverItsLetterCase)
{
    TNameIndex index;
    EXPECT_EQ(index.Find("PORTB"), -1);
    EXPECT_TRUE(index.Add("PortB", 3));
    EXPECT_FALSE(index.Add("PORTB", 7));
    EXPECT_EQ(index.Find("portb"), 3);
    EXPECT_EQ(index.Find("PORT"), -1);
    EXPECT_EQ(index.Find(""), -1);
    index.Erase("PORTB", 7); // another value: the name stays
    EXPECT_EQ(index.Find("PORTB"), 3);
    index.Erase("portb", 3);
    EXPECT_EQ(index.Find("PortB"), -1);
    index.Add("x", 1);
    index.Clear();
    EXPECT_EQ(index.Count(), 0u);
    EXPECT_EQ(index.Find("X"), -1);
}

// Adds, removals and look-ups in a random order against an ordered map of
// the folded names: names that collide in their probe runs, removals that
// must close the runs up, growth across several sizes.
TEST(NameIndexTest, AgreesWithAnOrderedMapOverRandomChanges)
{
    std::mt19937 random(12345);
    for (int names : {5, 40, 300}) {
        TNameIndex index;
        std::map<std::string, std::int32_t> reference;
        std::uniform_int_distribution<int> pick(0, names - 1), op(0, 9);
        const auto nameOf = [](int k, bool upper) {
            std::string s = "n" + std::to_string(k);
            return upper ? Folded(s) : s;
        };
        for (int step = 0; step < 20000; ++step) {
            const int k = pick(random);
            const std::string name = nameOf(k, step % 2 == 0);
            const std::string key = Folded(name);
            // Values 0 to 3 add and 4 to 6 remove. Values 7 to 9 clear only at steps 0, 5000,
            // 10000 and 15000; at other steps they change nothing and just look names up.
            const int o = op(random);
            if (o < 4) {
                const bool fresh = reference.find(key) == reference.end();
                // The step number serves as the value, so a second addition of a stored name
                // carries another number, and an overwrite would show in the look-ups below. Steps
                // start at 0, which leaves -1 free to mean a missing name.
                ASSERT_EQ(index.Add(name, step), fresh) << name;
                if (fresh)
                    reference[key] = step;
            } else if (o < 7) {
                const auto it = reference.find(key);
                if (it == reference.end())
                    continue;
                // Half the removals name another value and must change nothing.
                const std::int32_t value = step % 3 == 0 ? it->second + 1 : it->second;
                index.Erase(name, value);
                if (value == it->second)
                    reference.erase(it);
            } else if (step % 5000 == 0) {
                index.Clear();
                reference.clear();
            }
            ASSERT_EQ(index.Count(), reference.size());
            // Besides the name just changed, a random one is looked up, so that damage to another
            // entry shows too.
            for (int j : {k, pick(random)}) {
                const auto it = reference.find(Folded(nameOf(j, false)));
                ASSERT_EQ(index.Find(nameOf(j, true)), it == reference.end() ? -1 : it->second) << "step " << step;
            }
        }
    }
}

} // namespace
