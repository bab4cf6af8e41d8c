// A folder of its own for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
public:
    // The folder's name has the same length in every run (the test's name and
    // six random characters), so no test sees paths that grow or shrink with
    // the process id.
    TempDir()
    {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("corvane-") + (info ? info->test_suite_name() : "test") + "-" +
                           (info ? info->name() : "x");
        for (char &c : name)
            if (c == '/')
                c = '_';
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a temporary folder " << pattern << ": " << std::strerror(errno);
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string file(const std::string &name) const { return (path_ / name).string(); }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Ends the child of a death test run in the "threadsafe" style.  That child
// ran the test afresh, so the folder is its own, and it must leave by _exit,
// which runs no destructor: it removes its folder first, or every run would
// leave one behind.
[[noreturn]] inline void exit_death_test_child(const TempDir &dir, bool passed)
{
    std::error_code ec;
    std::filesystem::remove_all(dir.path(), ec);
    std::_Exit(passed ? 0 : 1);
}

inline std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
