#include "package/binary/BinaryFile.h"

#include <cstdio>

#include "core/Exceptions.h"
#include "package/archive/Sources.h"
#include "package/binary/TargetMedia.h"

namespace ostrel {

// Goes straight to OpenFile, so a "builtin:" prefix has no special meaning here, unlike in the
// other constructor with an empty container.
BinaryFile::BinaryFile(const std::string& path) : name_(path) { open({}, true); }

BinaryFile::BinaryFile(const std::string& container, const std::string& name) : name_(name) { open(container, false); }

void BinaryFile::open(const std::string& container, bool byPath) {
    // A file that cannot be opened leaves the reader not opened; a failure
    // while reading the header is an error of its own and propagates.
    auto openSource = [&]() -> NamedSourcePtr {
        try {
            return byPath ? OpenFile(name_) : OpenSource(name_, container);
        } catch (const cvIOException&) {
            return nullptr;
        }
    };
    source_ = openSource();
    if (!source_) return;
    std::uint8_t bytes[kFileHeaderSize];
    std::size_t length = 0;
    // A read may return fewer bytes than asked for, so the header is gathered until it is complete
    // or the source ends.
    while (length < sizeof bytes && !source_->atEnd()) {
        const std::size_t count = source_->read(bytes + length, sizeof bytes - length);
        if (count == 0) break;
        length += count;
    }
    header_ = ParseFileHeader(bytes, length);
    // A raw binary is sent from its first byte: start the source again.
    if (!header_) source_ = openSource();
}

void BinaryFile::requireOpened() const {
    if (!opened()) throw cvArgumentException();
}

std::uint64_t BinaryFile::totalSize() const {
    requireOpened();
    return source_->size();
}

std::uint32_t BinaryFile::size() const {
    requireOpened();
    return header_ ? header_->size : 0;
}

std::uint32_t BinaryFile::startAddress() const {
    requireOpened();
    return header_ ? header_->startAddress : 0;
}

int BinaryFile::version() const {
    requireOpened();
    return header_ ? header_->version : -1;
}

std::uint32_t BinaryFile::medium() const { return header_ ? header_->medium : kNoMedium; }

std::string BinaryFile::mediumName() const { return ostrel::MediumName(medium()); }

// value is left unchanged when the result is false.
bool BinaryFile::hasCheckValue(std::uint32_t& value) const {
    if (!header_ || !header_->hasCheckValue()) return false;
    value = header_->checkValue;
    return true;
}

cvNamedSource& BinaryFile::source() {
    requireOpened();
    return *source_;
}

std::string QpbSummary(const std::string& path) {
    try {
        const BinaryFile file(path);
        if (!file.opened()) return "!ERROR!";
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " origin %08x size %llu (%u) target ", file.startAddress(),
                      static_cast<unsigned long long>(file.totalSize()), file.size());
        return path + numbers + file.mediumName();
    } catch (...) {
        return "!ERROR!";
    }
}

}  // namespace ostrel
