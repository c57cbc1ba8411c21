// A test's own files: a folder for them, removed with what is in it, and whole files read and
// written as bytes. Shared by the serial and the kvx7ctl suites, on Linux and on Windows.
#ifndef KVX7_TESTS_TEST_FILES_H
#define KVX7_TESTS_TEST_FILES_H

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace kvx7::test {

// A folder of its own for a test's files, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // A new folder under a random name: created by this call and no other.
        std::random_device seed;
        std::mt19937_64 random(seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::ostringstream name;
            name << "kvx7ctl-test-" << std::hex << random();
            std::error_code error;
            if (std::filesystem::create_directory(base / name.str(), error)) {
                path_ = base / name.str();
            }
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace kvx7::test

#endif  // KVX7_TESTS_TEST_FILES_H
