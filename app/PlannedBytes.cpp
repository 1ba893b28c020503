/*
 * Works out a job's byte total before the job runs. PlannedBytes adds up file sizes, or hands over
 * to PackageBytes when a package is listed; that parses the package's control text and lets
 * PackageScan walk the tree. An unknown total is an empty optional, never a partial sum.
 */
#include "app/PlannedBytes.h"

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/FileNames.h"
#include "core/JobContext.h"
#include "package/archive/Sources.h"
#include "package/lang/cvPackageLexer.h"
#include "package/lang/cvPackageParser.h"

namespace ostrel {
namespace {

using namespace tok;

// Walks the package's tree and adds up the members its file and EEPROM
// statements name; any statement whose files only the run can tell makes
// the total unknown.
class PackageScan {
public:
    explicit PackageScan(std::string archive) : archive_(std::move(archive)) {}

    // known_ only ever goes from true to false, so one undecidable statement anywhere in the tree
    // withdraws the whole sum. Meant for one call per object, since total_ is not reset.
    std::optional<std::int64_t> Total(const cvPackageNode& root) {
        Visit(root, false);
        return known_ ? std::optional(total_) : std::nullopt;
    }

private:
    // `branch` is passed by value: it holds for everything below an IFENTRY or WHILE node but not
    // for that node's siblings. Example: members of 1000 and 500 bytes at the top level give 1500;
    // with one of them under a condition the total is unknown.
    void Visit(const cvPackageNode& node, bool branch) {
        switch (node.type()) {
            case FILEENTRY:
            case EEPROMENTRY:
                if (branch) known_ = false;
                for (const cvPackageNode* operand = node.firstChild(); operand; operand = operand->nextSibling())
                    AddMember(*operand);
                return;
            case FUNC_CALL:
                // The first child carries the name of the called function.
                if (node.firstChild() && node.firstChild()->text() == "downloadOtherFiles") known_ = false;
                break;
            case IFENTRY:
            case WHILE: branch = true; break;
            default: break;
        }
        for (const cvPackageNode* child = node.firstChild(); child; child = child->nextSibling()) Visit(*child, branch);
    }

    void AddMember(const cvPackageNode& operand) {
        if (operand.type() != STRING) {
            known_ = false;
            return;
        }
        const std::string& name = operand.text();
        try {
            // A built-in name is not a member of the archive, so it is opened without the
            // archive's path.
            const bool builtin = name.starts_with(kBuiltinPrefix);
            total_ += static_cast<std::int64_t>(OpenSource(name, builtin ? std::string() : archive_)->size());
        } catch (const cvBaseException&) {
            known_ = false;  // the job reports the missing member itself
        }
    }

    std::string archive_;
    std::int64_t total_ = 0;
    bool known_ = true;
};

}  // namespace

std::optional<std::int64_t> PackageBytes(const std::string& archivePath) {
    try {
        const std::string text = ReadAll(*OpenArchiveMember(archivePath, "control"));
        cvPackageLexer lexer(text);
        cvPackageParser parser(lexer);
        const PackageNodePtr tree = parser.parse();
        // The parser can count errors and still return a tree; its sum could miss statements, so
        // it is not used.
        if (parser.errorCount() > 0 || !tree) return std::nullopt;
        return PackageScan(archivePath).Total(*tree);
    } catch (const cvBaseException&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> PlannedBytes(const AppSettings& settings) {
    if (settings.upload) return std::nullopt;
    // With a package listed, the other lists are left out of the total.
    if (const auto package = PackageFileOf(settings.binFiles))
        return PackageBytes(ListedFilePath(settings.workingDir, *package));
    std::int64_t total = 0;
    for (const auto* list : {&settings.binFiles, &settings.eepromFiles, &settings.cusFiles}) {
        for (const std::string& name : *list) {
            std::error_code error;
            const auto size = std::filesystem::file_size(ListedFilePath(settings.workingDir, name), error);
            // The error_code overload does not throw; a file whose size cannot be read simply adds
            // nothing.
            if (!error) total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

}  // namespace ostrel
