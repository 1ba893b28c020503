#include "journal/Sha256.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, AFileReadInBlocksGivesTheDigestOfItsBytes) {
    test::TempDir dir("sha");
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
    const auto digest = DigestOfFile(dir.write("fw.bin", bytes));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size, 200000);
    EXPECT_EQ(digest->sha256, Sha256Hex(bytes));
    EXPECT_FALSE(DigestOfFile(dir.file("absent.bin")));
}

}  // namespace
}  // namespace ostrel
