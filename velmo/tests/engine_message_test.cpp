// Every message the engine hands the program reaches the surveyor whole: it
// is valid UTF-8 whatever path or file text it quotes, and its numbers are
// readable however damaged the file that held them.
#include "velmo.h"

#include "project_files.h"
#include "temp_dir.h"
#include "test_workspace.h"
#include "utf8_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using utf8_check::valid_utf8;

std::string said;
void remember(int, int, const char *message)
{
    said += message ? message : "";
    said += "\n";
}

// "道路" in GBK, as a road design tool names its files; as UTF-8 its first
// two bytes are no character.
const std::string GBK = "\xB5\xC0\xC2\xB7";
const std::string SHOWN = "\\xB5\\xC0\xC2\xB7";

TEST(EngineMessages, APathOrFileTextThatIsNotUtf8IsQuotedEscaped)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("p.qpj").c_str()), 0);
    section_t *section = project_test::add_custom(w.wks, "C1");
    ASSERT_NE(section, nullptr);
    const std::string text = dir.file(GBK + ".txt");
    write_bytes(text, "x,y,z\n1,2,3\n");
    const std::string gbk_line = dir.file("gbk line.pm");
    write_bytes(gbk_line, "NE\n0 100 200 10D0F0M\nZ L10 " + GBK + "\n");
    const int counts[3] = {2, 2, 1};
    const struct {
        const char *name;
        std::function<std::string()> message;
    } cases[] = {
        {"a road file that does not exist",
         [&] {
             EXPECT_EQ(wks_import_road(w.wks, dir.file(GBK + ".pm").c_str(), 0), nullptr);
             return std::string(wks_last_message(w.wks));
         }},
        {"a road file's line in GBK",
         [&] {
             EXPECT_EQ(wks_import_road(w.wks, gbk_line.c_str(), 0), nullptr);
             return std::string(wks_last_message(w.wks));
         }},
        {"a cloud that is no LAS file",
         [&] {
             said.clear();
             EXPECT_EQ(wks_import_velmo(w.wks, text.c_str(), remember), nullptr);
             return said;
         }},
        {"the facts of a file that is no LAS file",
         [&] {
             char reason[VELMO_PATH_SIZE + 128];
             EXPECT_EQ(velmo_read_las_facts(text.c_str(), nullptr, reason, sizeof reason), -1);
             return std::string(reason);
         }},
        {"slicing a file that is no LAS file",
         [&] {
             said.clear();
             EXPECT_EQ(velmo_slice_points(text.c_str(), counts, remember), 0);
             return said;
         }},
        {"a design line that does not exist",
         [&] {
             EXPECT_EQ(section_import_dxf(section, dir.file(GBK + ".dxf").c_str()), 0);
             return std::string(section_last_message(section));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = c.message();
        EXPECT_TRUE(valid_utf8(message)) << message;
        EXPECT_NE(message.find(SHOWN), std::string::npos) << message;
    }
    Workspace other;
    EXPECT_EQ(wks_open_project(other.wks, dir.file(GBK + ".qpj").c_str()), 0);
    EXPECT_TRUE(valid_utf8(wks_last_message(other.wks))) << wks_last_message(other.wks);
    EXPECT_NE(std::string(wks_last_message(other.wks)).find(SHOWN), std::string::npos);

    // A reason cut to fit the caller's buffer ends before a character that
    // no longer fits whole.
    const std::string road = dir.file("\xE9\x81\x93.las");
    write_bytes(road, "x,y,z\n");
    const std::string reason = "Not a LAS file: " + road;
    char cut[256];
    ASSERT_LT(reason.size(), sizeof cut);
    // Room for the first two of the three bytes of "道".
    EXPECT_EQ(velmo_read_las_facts(road.c_str(), nullptr, cut, reason.size() - 4), -1);
    EXPECT_EQ(std::string(cut), reason.substr(0, reason.size() - 7));
}

// A damaged number says what it is in a few characters, not in hundreds of
// digits nor as a 0 it is not.
TEST(EngineMessages, ARefusalPrintsItsNumbersReadably)
{
    TempDir dir;
    Workspace w;
    ASSERT_NE(wks_create_project(w.wks, 0, dir.file("p.qpj").c_str()), 0);
    const std::string start = "NE\n0 100 200 10D0F0M\n";
    const struct {
        const char *name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"a start chainage of 1e300", "NE\n1e300 100 200 10D0F0M\nZ L10\n",
         "the start chainage on line 2 is 1e+300 m, beyond the limit of 10000000.000 m a chainage has."},
        {"a start point far beyond the limit", "NE\n0 -5e12 200 10D0F0M\nZ L10\n",
         "the start point on line 2 lies at a coordinate of -5e+12 m, farther from the origin than the limit of "
         "100000000.000 m a road's coordinates have."},
        {"an element of 1e300 m", start + "Z L1e300\n",
         "element 1 on line 3 is 1e+300 m long, longer than the limit of 10000000.000 m for an element."},
        {"a curve turning ten billion radians", start + "Y L L10000000 R0.001\n",
         "element 1 on line 3 turns 1e+10 radians, more than the limit of 12.566 (two whole turns)"},
        {"a radius just below 0", start + "Y L L10 R-1e-9\n",
         "line 3 (\"Y L L10 R-1e-9\") gives element 1 a negative length or radius (-1e-09);"},
        {"an element running past the limit", "NE\n0 99999999 200 0D0F0M\nZ L105\n",
         "element 1 on line 3 reaches a coordinate of 100000104.000 m, farther from the origin than the limit of "
         "100000000.000 m a road's coordinates have."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("refused.pm");
        write_bytes(path, c.bytes);
        EXPECT_EQ(wks_import_road(w.wks, path.c_str(), 0), nullptr);
        const std::string message = wks_last_message(w.wks);
        EXPECT_EQ(message.rfind("Nothing of \"" + path + "\" was imported: " + c.why, 0), 0u) << message;
    }
}

} // namespace
