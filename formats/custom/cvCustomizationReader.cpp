#include "formats/custom/cvCustomizationReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

namespace ostrel {
namespace {

bool Is(const char (&word)[4], const char* tag) { return std::memcmp(word, tag, 4) == 0; }

std::uint32_t LittleEndian(const char (&word)[4]) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(word[i]);
    return value;
}

}  // namespace

CustomizationStatus cvCustomizationReader::open(const std::string& fileName) {
    auto file = std::make_unique<std::ifstream>(fileName, std::ios::binary);
    if (!*file) return CustomizationStatus::CannotOpen;
    return open(std::move(file));
}

CustomizationStatus cvCustomizationReader::open(std::unique_ptr<std::istream> stream) {
    in_ = std::move(stream);
    offset_ = 0;
    blockSize_ = 0;
    blockLeft_ = 0;
    in_->seekg(0, std::ios::end);
    totalLength_ = static_cast<std::uint64_t>(std::max<std::streamoff>(in_->tellg(), 0));
    in_->seekg(0, std::ios::beg);
    const CustomizationStatus status = readHeader();
    if (status != CustomizationStatus::Ok) in_.reset();
    return status;
}

CustomizationStatus cvCustomizationReader::readHeader() {
    char word[4];
    if (!readWord(word)) return CustomizationStatus::NotCustomization;
    if (Is(word, "VOLK")) {
        kind_ = CustomizationKind::Volk;
        in_->seekg(0, std::ios::beg);
        offset_ = 0;
        return CustomizationStatus::Ok;
    }
    if (!Is(word, "QCUS") || !readWord(word)) return CustomizationStatus::NotCustomization;
    if (Is(word, "CUST")) {
        kind_ = CustomizationKind::Custom;
    } else if (Is(word, "JAVA")) {
        kind_ = CustomizationKind::Java;
    } else {
        return CustomizationStatus::UnknownType;
    }
    return CustomizationStatus::Ok;
}

CustomizationStatus cvCustomizationReader::nextBlock() {
    if (blockLeft_ > 0) {
        in_->seekg(static_cast<std::streamoff>(offset_ + blockLeft_), std::ios::beg);
        offset_ += blockLeft_;
        blockLeft_ = 0;
    }
    blockSize_ = 0;
    const std::uint64_t start = offset_;
    char word[4];
    if (!readWord(word)) return CustomizationStatus::End;
    if (!Is(word, "VOLK")) {
        failureOffset_ = start;
        return CustomizationStatus::IllFormed;
    }
    if (!readWord(word)) return CustomizationStatus::End;
    blockSize_ = LittleEndian(word);
    blockLeft_ = blockSize_;
    return CustomizationStatus::Ok;
}

std::size_t cvCustomizationReader::readBlock(std::span<std::uint8_t> buffer) {
    const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(buffer.size(), blockLeft_));
    if (wanted == 0) return 0;
    in_->read(reinterpret_cast<char*>(buffer.data()), wanted);
    const auto got = static_cast<std::uint64_t>(in_->gcount());
    offset_ += got;
    // A file that ends inside the block has no more data for it.
    blockLeft_ = got < static_cast<std::uint64_t>(wanted) ? 0 : blockLeft_ - got;
    return static_cast<std::size_t>(got);
}

bool cvCustomizationReader::readWord(char (&word)[4]) {
    if (!in_) return false;
    in_->read(word, 4);
    const auto got = in_->gcount();
    offset_ += static_cast<std::uint64_t>(got);
    return got == 4;
}

}  // namespace ostrel
