#include "tools/PackCommand.h"

#include <set>

#include "tools/ToolFailureText.h"

namespace {
constexpr const char* kUsage =
    "usage: marivenn-pack -o ARCHIVE MODULE TITLE [MODULE TITLE ...]\n"
    "\n"
    "Writes a soundtrack archive holding each MODULE file under its base name, upper-cased\n"
    "(at most 12 characters), and a MUSIC.DAT catalogue listing the tracks in the order given,\n"
    "each with its TITLE (at most 35 characters). An existing ARCHIVE is replaced only once\n"
    "the new one is completely written.\n"
    "\n"
    "  -o ARCHIVE   the archive to write, e.g. marivenn.dat\n"
    "  -h, --help   show this help\n"
    "\n"
    "Exit codes: 0 written, 1 failed (nothing replaced), 2 wrong usage.\n";

}  // namespace

Result BuildSoundtrack(const std::vector<PackInput>& inputs, Bytes& out) {
    std::vector<CatalogueEntry> catalogue;
    // An input named as the catalogue would hide it.
    std::set<std::string> seen{AsciiUpper(kCatalogueName)};
    // Names and titles are checked before any file is read, so a typo costs no I/O.
    for (const PackInput& input : inputs) {
        const std::string name = MemberNameFor(input.path);
        Result checked = CheckMemberName(name);
        if (checked) {
            checked = CheckTitle(input.title);
        }
        if (checked && !seen.insert(name).second) {
            checked = Result::Failed(FailureKind::kNameUsedTwice, 0, input.path);
        }
        if (!checked) {
            return checked;
        }
        catalogue.push_back({name, input.title});
    }

    std::vector<PackMember> members;
    members.reserve(inputs.size() + 1);
    members.push_back({kCatalogueName, {}});
    if (Result built = BuildCatalogue(catalogue, members.front().data); !built) {
        return built;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        PackMember member{catalogue[i].fileName, {}};
        if (Result read = ReadWholeFile(inputs[i].path, member.data); !read) {
            return read;
        }
        members.push_back(std::move(member));
    }
    return BuildPack(members, out);
}

Result WriteSoundtrack(const std::string& output, const std::vector<PackInput>& inputs) {
    Bytes archive;
    Result built = BuildSoundtrack(inputs, archive);
    return built ? WriteFileReplacing(output, archive) : built;
}

int RunPackTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string output;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            out << kUsage;
            return kPackExitOk;
        }
        if (arg == "-o") {
            if (i + 1 == args.size() || !output.empty()) {
                err << "marivenn-pack: -o needs one archive path\n" << kUsage;
                return kPackExitUsage;
            }
            output = args[++i];
        } else if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            err << "marivenn-pack: unknown option " << arg << "\n" << kUsage;
            return kPackExitUsage;
        } else {
            positional.push_back(arg);
        }
    }
    if (output.empty() || positional.empty() || positional.size() % 2 != 0) {
        err << "marivenn-pack: give -o ARCHIVE and one or more MODULE TITLE pairs\n" << kUsage;
        return kPackExitUsage;
    }

    std::vector<PackInput> inputs;
    for (std::size_t i = 0; i < positional.size(); i += 2) {
        inputs.push_back({positional[i], positional[i + 1]});
    }
    if (const Result written = WriteSoundtrack(output, inputs); !written) {
        err << "marivenn-pack: " << ToolFailureText(written) << "\n";
        return kPackExitFailure;
    }
    out << "wrote " << output << " with " << inputs.size() << " track"
        << (inputs.size() == 1 ? "" : "s") << "\n";
    return kPackExitOk;
}
