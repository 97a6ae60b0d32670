// SPDX-License-Identifier: MIT
// SHA-256 against the standard's examples, fed whole and in pieces of every
// size, so that the buffering across blocks is checked too.
#include <gtest/gtest.h>

#include <string>

#include "sha256.h"

namespace talveno::image {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Vector {
    std::string message;
    std::string digest;
};

TEST(Sha256, GivesTheStandardsDigestsWholeAndInPieces) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(DigestHex(Sha256Of(Bytes(v.message))), v.digest) << v.message.size() << " bytes";
        // Pieces of 1, 2, ... 130 bytes in turn cross every block boundary.
        Sha256 hash;
        std::size_t at = 0;
        for (std::size_t piece = 1; at < v.message.size(); piece = piece % 130 + 1) {
            const std::size_t n = std::min(piece, v.message.size() - at);
            hash.add(Bytes(v.message).subspan(at, n));
            at += n;
        }
        EXPECT_EQ(DigestHex(hash.finish()), v.digest) << v.message.size() << " bytes in pieces";
    }
}

}  // namespace
}  // namespace talveno::image
