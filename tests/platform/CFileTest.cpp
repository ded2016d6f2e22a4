#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/CFile.h"
#include "platform/FileIo.h"
#include "support/TempDir.h"

namespace c_file_test {
namespace {

TEST(CFileTest, ReadsWritesAndSeeksKeepOnePosition) {
    TempDir dir;
    const std::string path = (dir.path() / "data.bin").string();
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.GetLength(), 11u);
    file.SeekToBegin();
    char buf[16] = {};
    EXPECT_EQ(file.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Back inside what was read, then a write in the middle.
    EXPECT_EQ(file.Seek(-2, CFile::current), 3u);
    file.Write("LO", 2);
    EXPECT_EQ(file.Read(buf, 16), 6u);  // reads on after the write
    EXPECT_EQ(std::string(buf, 6), " world");
    EXPECT_EQ(file.SeekToEnd(), 11u);
    EXPECT_EQ(file.Read(buf, 4), 0u);
    file.Close();
    EXPECT_EQ(dir.Read("data.bin"), "helLO world");
    EXPECT_FALSE(file.IsOpen());
}

TEST(CFileTest, LargeTransfersBypassTheBuffer) {
    TempDir dir;
    const std::string path = (dir.path() / "big.bin").string();
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("x", 1);
        file.Write(big.data(), static_cast<UINT>(big.size()));
        file.Close();
    }
    CFile file(path.c_str(), CFile::modeRead);
    char first;
    ASSERT_EQ(file.Read(&first, 1), 1u);
    std::string back(big.size(), '\0');
    ASSERT_EQ(file.Read(back.data(), static_cast<UINT>(back.size())), back.size());
    EXPECT_EQ(back, big);
}

TEST(CFileTest, FailuresAreRaisedAsFileExceptions) {
    TempDir dir;
    CFileException error;
    CFile file;
    EXPECT_FALSE(file.Open((dir.path() / "missing").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_NE(error.GetMessage().find("missing"), std::string::npos);
    EXPECT_THROW(CFile((dir.path() / "missing").c_str(), CFile::modeRead), CFileException);
    EXPECT_FALSE(file.Open(dir.str().c_str(), CFile::modeRead, &error));  // a folder

    // A full disk shows at the latest when the file is closed.
    CFile full("/dev/full", CFile::modeWrite);
    full.Write("abc", 3);
    try {
        full.Close();
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    // Writing to a file opened for reading.
    CFile reader("/dev/null", CFile::modeRead);
    EXPECT_THROW(reader.Write("a", 1), CFileException);
    EXPECT_THROW(reader.Seek(-1, CFile::begin), CFileException);
}

TEST(CFileTest, AFileOpenedToWriteNeverGoesThroughALinkAtItsName) {
    // A link planted where the program writes its next file, to a file of
    // the user's and to nothing: every way of opening to write refuses it,
    // and the file it names is neither changed nor made.
    struct Way {
        const char* name;
        std::function<bool(const std::string&)> open;  // true when it opened
    };
    const auto withCFile = [](UINT flags) {
        return [flags](const std::string& path) {
            CFile file;
            CFileException error;
            const bool opened = file.Open(path.c_str(), flags, &error);
            if (!opened) {
                EXPECT_EQ(error.m_cause, CFileException::badPath);
            }
            return opened;
        };
    };
    const auto withFile = [](bool append) {
        return [append](const std::string& path) {
            std::FILE* file = OpenFileToWrite(path, append);
            if (file) std::fclose(file);
            return file != nullptr;
        };
    };
    const Way ways[] = {
        {"create", withCFile(CFile::modeCreate | CFile::modeWrite)},
        {"create, keep", withCFile(CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite)},
        {"write", withCFile(CFile::modeWrite)},
        {"file", withFile(false)},
        {"file, append", withFile(true)},
    };
    TempDir dir;
    const auto victim = dir.path() / "victim.txt";
    const auto nothing = dir.path() / "nothing.txt";
    for (const Way& way : ways) {
        for (const auto& target : {victim, nothing}) {
            SCOPED_TRACE(std::string(way.name) + " -> " + target.string());
            dir.Write("victim.txt", "precious");
            std::filesystem::remove(nothing);
            const auto link = dir.path() / "Scan.bmp";
            std::filesystem::remove(link);
            std::filesystem::create_symlink(target, link);
            EXPECT_FALSE(way.open(link.string()));
            EXPECT_EQ(dir.Read("victim.txt"), "precious");
            EXPECT_FALSE(std::filesystem::exists(nothing));
        }
        // A file of its own at that name opens as ever.
        std::filesystem::remove(dir.path() / "Scan.bmp");
        dir.Write("Scan.bmp", "old");
        EXPECT_TRUE(way.open((dir.path() / "Scan.bmp").string())) << way.name;
    }
    // Reading follows a link as ever.
    std::filesystem::create_symlink(victim, dir.path() / "toVictim");
    CFile reader;
    EXPECT_TRUE(reader.Open((dir.path() / "toVictim").c_str(), CFile::modeRead));
}

}  // namespace

}  // namespace c_file_test
