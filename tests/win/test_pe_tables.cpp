// ovKitR.nbr as a file, not loaded: what the host and every Windows see before any code runs.
// A 32-bit x86 DLL whose exports are exactly the six entry points under their plain names, which
// imports nothing but system DLLs (a missing runtime DLL would make the host fail to load it),
// and which carries its version and string table as resources.
#include "ovtest.h"
#include "resources/version.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The file with its headers read and bounds-checked; RVAs are mapped through the section table.
class PeFile {
public:
    explicit PeFile(const std::string& path) : bytes_(ovtest::read_file(path)) {}

    bool parse(std::string* why) {
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return fail(why, "file too short");
        auto dos = at<IMAGE_DOS_HEADER>(0);
        if (dos->e_magic != IMAGE_DOS_SIGNATURE) return fail(why, "no MZ header");
        nt_offset_ = static_cast<std::size_t>(dos->e_lfanew);
        if (!fits(nt_offset_, sizeof(IMAGE_NT_HEADERS32))) return fail(why, "PE header out of the file");
        nt_ = at<IMAGE_NT_HEADERS32>(nt_offset_);
        if (nt_->Signature != IMAGE_NT_SIGNATURE) return fail(why, "no PE signature");
        std::size_t sections = nt_offset_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                               nt_->FileHeader.SizeOfOptionalHeader;
        if (!fits(sections, nt_->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)))
            return fail(why, "section table out of the file");
        for (int i = 0; i < nt_->FileHeader.NumberOfSections; ++i)
            sections_.push_back(*at<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER)));
        return true;
    }

    const IMAGE_NT_HEADERS32& nt() const { return *nt_; }
    std::size_t nt_offset() const { return nt_offset_; }
    const IMAGE_DATA_DIRECTORY& directory(int index) const { return nt_->OptionalHeader.DataDirectory[index]; }

    // File offset of an RVA with n bytes behind it inside one section, or npos.
    std::size_t offset(DWORD rva, std::size_t n = 1) const {
        for (const auto& s : sections_) {
            DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
                std::size_t off = s.PointerToRawData + (rva - s.VirtualAddress);
                return fits(off, n) ? off : npos;
            }
        }
        return npos;
    }
    template <class T>
    const T* at_rva(DWORD rva) const {
        std::size_t off = offset(rva, sizeof(T));
        return off == npos ? nullptr : at<T>(off);
    }
    // A zero-terminated name at an RVA; empty when it runs off the file.
    std::string name_at(DWORD rva) const {
        std::size_t off = offset(rva);
        if (off == npos) return {};
        std::size_t end = bytes_.find('\0', off);
        return end == std::string::npos ? std::string() : bytes_.substr(off, end - off);
    }

    std::string bytes(std::size_t off, std::size_t n) const { return bytes_.substr(off, n); }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    bool fits(std::size_t off, std::size_t n) const { return off <= bytes_.size() && n <= bytes_.size() - off; }
    template <class T>
    const T* at(std::size_t off) const {
        return reinterpret_cast<const T*>(bytes_.data() + off);
    }
    static bool fail(std::string* why, const char* text) {
        *why = text;
        return false;
    }

    std::string bytes_;
    std::size_t nt_offset_ = 0;
    const IMAGE_NT_HEADERS32* nt_ = nullptr;
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

class PeTables : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(pe_.parse(&why)) << ovtest::module_path() << ": " << why;
    }
    PeFile pe_{ovtest::module_path()};
};

TEST_F(PeTables, IsA32BitX86Dll) {
    const auto& nt = pe_.nt();
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_32BIT_MACHINE);
    EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE);
}

TEST_F(PeTables, IsMarkedAsALibraryForWindowedPrograms) {
    // The host is a GUI program; a console mark would make tools take the module for a
    // command-line one.
    EXPECT_EQ(pe_.nt().OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// The PE checksum: the file summed as 16-bit words with the carries folded back in, the
// checksum field itself counted as zero, plus the file's length.
DWORD pe_checksum(const std::string& file, std::size_t checksum_at) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        if (i == checksum_at || i == checksum_at + 2) continue;
        unsigned word = static_cast<unsigned char>(file[i]);
        if (i + 1 < file.size()) word |= static_cast<unsigned>(static_cast<unsigned char>(file[i + 1])) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<DWORD>(sum + file.size());
}

TEST_F(PeTables, HoldsNoLinkTimeAndARightChecksum) {
    // Two builds of the same sources give the same file: no time in the headers, and a
    // checksum computed from the contents alone.
    const auto& nt = pe_.nt();
    EXPECT_EQ(nt.FileHeader.TimeDateStamp, 0u);
    auto exp = pe_.at_rva<IMAGE_EXPORT_DIRECTORY>(pe_.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(exp->TimeDateStamp, 0u);
    auto res = pe_.at_rva<IMAGE_RESOURCE_DIRECTORY>(pe_.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).VirtualAddress);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->TimeDateStamp, 0u);
    std::string file = ovtest::read_file(ovtest::module_path());
    std::size_t checksum_at = pe_.nt_offset() + offsetof(IMAGE_NT_HEADERS32, OptionalHeader.CheckSum);
    EXPECT_EQ(nt.OptionalHeader.CheckSum, pe_checksum(file, checksum_at));
    // The checksum routine itself: a file one byte longer or with one word changed sums differently.
    EXPECT_NE(pe_checksum(file + '\1', checksum_at), pe_checksum(file, checksum_at));
}

TEST_F(PeTables, ExportsExactlyTheSixEntryPointsUndecorated) {
    const auto& dir = pe_.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto exp = pe_.at_rva<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(lstrcmpiA(pe_.name_at(exp->Name).c_str(), "ovKitR.nbr"), 0) << pe_.name_at(exp->Name);
    // Every exported address is named: nothing reachable by ordinal alone.
    EXPECT_EQ(exp->NumberOfFunctions, exp->NumberOfNames);
    std::set<std::string> names;
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
        auto name_rva = pe_.at_rva<DWORD>(exp->AddressOfNames + i * 4);
        auto ordinal = pe_.at_rva<WORD>(exp->AddressOfNameOrdinals + i * 2);
        ASSERT_NE(name_rva, nullptr);
        ASSERT_NE(ordinal, nullptr);
        std::string name = pe_.name_at(*name_rva);
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('@'), std::string::npos) << "stdcall decoration left on the name";
        ASSERT_FALSE(name.empty());
        EXPECT_NE(name.front(), '_') << "C decoration left on the name";
        EXPECT_TRUE(names.insert(name).second) << "exported twice";
        // Code in the file, not a forwarder into another DLL (a forwarder's RVA lies inside
        // the export directory).
        ASSERT_LT(*ordinal, exp->NumberOfFunctions);
        auto address = pe_.at_rva<DWORD>(exp->AddressOfFunctions + *ordinal * 4);
        ASSERT_NE(address, nullptr);
        EXPECT_FALSE(*address >= dir.VirtualAddress && *address < dir.VirtualAddress + dir.Size);
        EXPECT_NE(pe_.offset(*address), PeFile::npos);
    }
    EXPECT_EQ(names, (std::set<std::string>{"nbInitPlugIn", "nbRegisterPlugIn", "nbRegisterScriptProcessor",
                                            "nbRegisterInterfaceAccess", "nbExecAction", "nbMessage"}));
}

// The DLLs every Windows has; anything else (a compiler runtime above all) would have to be
// shipped beside the module, and the host would refuse to load it without.
bool system_dll(std::string name) {
    static const char* const allowed[] = {"kernel32", "user32", "gdi32",   "shell32",  "ole32", "oleaut32", "comdlg32",
                                          "advapi32", "powrprof", "iphlpapi", "ws2_32", "psapi", "msvcrt"};
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    return std::find(std::begin(allowed), std::end(allowed), name) != std::end(allowed);
}

TEST_F(PeTables, ImportsOnlySystemDlls) {
    const auto& dir = pe_.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    std::vector<std::string> dlls;
    for (DWORD rva = dir.VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        auto imp = pe_.at_rva<IMAGE_IMPORT_DESCRIPTOR>(rva);
        ASSERT_NE(imp, nullptr) << "import table runs off the file";
        if (!imp->Name) break;
        dlls.push_back(pe_.name_at(imp->Name));
        ASSERT_FALSE(dlls.back().empty());
    }
    for (const auto& name : dlls) EXPECT_TRUE(system_dll(name)) << name;
    EXPECT_NE(std::find_if(dlls.begin(), dlls.end(), [](const std::string& n) { return lstrcmpiA(n.c_str(), "kernel32.dll") == 0; }),
              dlls.end());
    // Delayed imports would be loaded later but must exist just the same.
    const auto& delayed = pe_.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    if (delayed.VirtualAddress) {
        for (DWORD rva = delayed.VirtualAddress;; rva += 32) {
            auto name_rva = pe_.at_rva<DWORD>(rva + 4);  // DllNameRVA of the descriptor
            ASSERT_NE(name_rva, nullptr);
            if (!*name_rva) break;
            EXPECT_TRUE(system_dll(pe_.name_at(*name_rva))) << pe_.name_at(*name_rva);
        }
    }
}

// Every function imported by name: (DLL, function, file offset of the function's name).
struct Import {
    std::string dll, function;
    std::size_t name_offset;
};

std::vector<Import> imports_by_name(const PeFile& pe) {
    std::vector<Import> out;
    const auto& dir = pe.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (DWORD rva = dir.VirtualAddress; rva; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        auto imp = pe.at_rva<IMAGE_IMPORT_DESCRIPTOR>(rva);
        if (!imp || !imp->Name) break;
        std::string dll = pe.name_at(imp->Name);
        DWORD thunks = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
        for (DWORD t = thunks;; t += 4) {
            auto entry = pe.at_rva<DWORD>(t);
            if (!entry || !*entry) break;
            if (*entry & IMAGE_ORDINAL_FLAG32) continue;  // by ordinal: no name
            DWORD name_rva = *entry + offsetof(IMAGE_IMPORT_BY_NAME, Name);
            out.push_back({dll, pe.name_at(name_rva), pe.offset(name_rva)});
        }
    }
    return out;
}

// File offsets where the name stands as a zero-terminated text of its own (not the tail of
// a longer name): what GetProcAddress would be handed.
std::vector<std::size_t> name_texts(const std::string& bytes, const std::string& name) {
    std::vector<std::size_t> out;
    const std::string needle = name + '\0';
    for (std::size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
        unsigned char before = at ? static_cast<unsigned char>(bytes[at - 1]) : 0;
        if (!std::isalnum(before) && before != '_') out.push_back(at);
    }
    return out;
}

bool same_dll(std::string a, std::string b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

TEST_F(PeTables, FunctionsThatEndTheSessionOrAProcessAreReachedOnlyWhereTestsReplaceThem) {
    // A test replaces these with recorders before an action can reach them: in the import
    // table, or, for the power profile's functions that the module finds at run time, in the
    // answers of its one run-time look-up (GetProcAddress in its import table). A function
    // reached any other way would escape that and really log off, shut down, suspend or kill.
    // So each is, if the module calls it at all, either imported by name from its system DLL,
    // its name standing nowhere else in the file, or never imported and looked up by its name.
    struct Row {
        const char* function;
        const char* dll;
        bool run_time;  // found through the run-time look-up
    } rows[] = {
        {"ExitWindowsEx", "user32.dll", false},
        {"SetSuspendState", "powrprof.dll", true},
        {"SetSystemPowerState", "kernel32.dll", false},
        {"InitiateSystemShutdownA", "advapi32.dll", false},
        {"InitiateSystemShutdownExA", "advapi32.dll", false},
        {"InitiateShutdownA", "advapi32.dll", false},
        {"LockWorkStation", "user32.dll", false},
        {"TerminateProcess", "kernel32.dll", false},
    };
    const std::vector<Import> imports = imports_by_name(pe_);
    ASSERT_FALSE(imports.empty());
    const std::string file = ovtest::read_file(ovtest::module_path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        std::vector<std::size_t> imported_names;
        for (const Import& imp : imports) {
            if (imp.function != row.function) continue;
            EXPECT_FALSE(row.run_time) << "imported, though its library is loaded at first use";
            EXPECT_TRUE(same_dll(imp.dll, row.dll)) << "imported from " << imp.dll;
            imported_names.push_back(imp.name_offset);
        }
        if (row.run_time) {
            EXPECT_EQ(name_texts(file, row.function).size(), 1u) << "the text the look-up is given, once";
            continue;
        }
        for (std::size_t at : name_texts(file, row.function))
            EXPECT_NE(std::find(imported_names.begin(), imported_names.end(), at), imported_names.end())
                << "the name stands at file offset " << at << " outside the import table";
    }
}

TEST_F(PeTables, RunTimeLookUpsGoThroughGetProcAddressAndSomeLibrariesWaitForTheirFirstUse) {
    const std::vector<Import> imports = imports_by_name(pe_);
    auto imports_function = [&](const char* function) {
        return std::any_of(imports.begin(), imports.end(), [&](const Import& imp) { return imp.function == function; });
    };
    // The one look-up the tests redirect, and no other way to find a function by its name.
    EXPECT_TRUE(std::any_of(imports.begin(), imports.end(), [](const Import& imp) {
        return imp.function == "GetProcAddress" && same_dll(imp.dll, "kernel32.dll");
    }));
    for (const char* other : {"LdrGetProcedureAddress", "LdrGetProcedureAddressEx", "LdrGetProcedureAddressForCaller",
                              "GetProcAddressForCaller", "LdrGetDllHandle", "LdrLoadDll"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(imports_function(other));
    }
    // Loaded when an action first needs them, so that loading the module stays cheap.
    const auto& dir = pe_.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (DWORD rva = dir.VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        auto imp = pe_.at_rva<IMAGE_IMPORT_DESCRIPTOR>(rva);
        ASSERT_NE(imp, nullptr);
        if (!imp->Name) break;
        const std::string dll = pe_.name_at(imp->Name);
        for (const char* later : {"powrprof.dll", "iphlpapi.dll", "ws2_32.dll", "psapi.dll", "hhctrl.ocx"})
            EXPECT_FALSE(same_dll(dll, later)) << dll << " is imported";
    }
}

TEST_F(PeTables, TheImportAndNameScansSeeWhatIsThere) {
    // The scans above would pass on a file they cannot read: check them on names known to
    // be imported, and on one the module does look up by name (in the plug-ins it inspects).
    const std::vector<Import> imports = imports_by_name(pe_);
    const std::string file = ovtest::read_file(ovtest::module_path());
    auto imported = [&](const char* function, const char* dll) {
        for (const Import& imp : imports)
            if (imp.function == function && same_dll(imp.dll, dll) && name_texts(file, function) ==
                                                                         std::vector<std::size_t>{imp.name_offset})
                return true;
        return false;
    };
    EXPECT_TRUE(imported("DeleteFileA", "kernel32.dll"));
    EXPECT_TRUE(imported("SHFileOperationA", "shell32.dll"));
    EXPECT_FALSE(imported("DeleteFileA", "user32.dll"));
    EXPECT_FALSE(name_texts(file, "nbExecAction").empty());
    for (const Import& imp : imports) EXPECT_NE(imp.function, "nbExecAction");
}

TEST(SystemDllList, HoldsTheRuntimesOut) {
    struct Row {
        const char* name;
        bool system;
    } rows[] = {
        {"KERNEL32.dll", true}, {"msvcrt.dll", true},          {"WS2_32.DLL", true},
        {"libstdc++-6.dll", false}, {"libgcc_s_dw2-1.dll", false}, {"libwinpthread-1.dll", false},
        {"ucrtbase.dll", false}, {"kernel32x.dll", false},     {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(system_dll(row.name), row.system);
    }
}

// ---- resources --------------------------------------------------------------------------

struct ResourceTree {
    const PeFile& pe;
    DWORD base;  // RVA of the resource section's root directory

    // The entries of the directory at offset `dir` from the root.
    std::vector<IMAGE_RESOURCE_DIRECTORY_ENTRY> entries(DWORD dir) const {
        std::vector<IMAGE_RESOURCE_DIRECTORY_ENTRY> out;
        auto d = pe.at_rva<IMAGE_RESOURCE_DIRECTORY>(base + dir);
        if (!d) return out;
        DWORD first = base + dir + sizeof(IMAGE_RESOURCE_DIRECTORY);
        for (DWORD i = 0; i < DWORD(d->NumberOfNamedEntries) + d->NumberOfIdEntries; ++i) {
            auto e = pe.at_rva<IMAGE_RESOURCE_DIRECTORY_ENTRY>(first + i * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
            if (!e) break;
            out.push_back(*e);
        }
        return out;
    }
    // The data of the first language of resource (type, id), or empty.
    std::string data(WORD type, WORD id) const {
        for (const auto& t : entries(0)) {
            if (t.NameIsString || t.Id != type || !t.DataIsDirectory) continue;
            for (const auto& n : entries(t.OffsetToDirectory)) {
                if (n.NameIsString || n.Id != id || !n.DataIsDirectory) continue;
                for (const auto& l : entries(n.OffsetToDirectory)) {
                    if (l.DataIsDirectory) continue;
                    auto leaf = pe.at_rva<IMAGE_RESOURCE_DATA_ENTRY>(base + l.OffsetToData);
                    if (!leaf) return {};
                    std::size_t off = pe.offset(leaf->OffsetToData, leaf->Size);
                    if (off == PeFile::npos) return {};
                    return pe.bytes(off, leaf->Size);
                }
            }
        }
        return {};
    }
};

// One string of a RT_STRING block: sixteen counted UTF-16 strings, id % 16 picks one. Returned
// narrowed (the module's own texts are ASCII).
std::string block_string(const std::string& block, unsigned index) {
    std::size_t pos = 0;
    for (unsigned i = 0; i <= index; ++i) {
        if (pos + 2 > block.size()) return "<out of block>";
        unsigned len = static_cast<unsigned char>(block[pos]) | static_cast<unsigned char>(block[pos + 1]) << 8;
        pos += 2;
        if (pos + 2 * len > block.size()) return "<out of block>";
        if (i == index) {
            std::string s;
            for (unsigned k = 0; k < len; ++k) s += block[pos + 2 * k];
            return s;
        }
        pos += 2 * len;
    }
    return {};
}

class PeResources : public PeTables {
protected:
    void SetUp() override {
        PeTables::SetUp();
        const auto& dir = pe_.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE);
        ASSERT_NE(dir.VirtualAddress, 0u) << "no resources at all";
        tree_ = std::make_unique<ResourceTree>(ResourceTree{pe_, dir.VirtualAddress});
    }
    std::unique_ptr<ResourceTree> tree_;
};

TEST_F(PeResources, CarriesAVersionResource) {
    std::string version = tree_->data(16 /* RT_VERSION */, 1);
    ASSERT_GE(version.size(), 6u + 32u + sizeof(VS_FIXEDFILEINFO));
    // VS_VERSIONINFO: length, value length, type, then the key in UTF-16.
    const char key[] = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof key - 1; ++i) EXPECT_EQ(version[6 + 2 * i], key[i]) << i;
    DWORD signature = VS_FFI_SIGNATURE;
    EXPECT_NE(version.find(std::string(reinterpret_cast<const char*>(&signature), 4)), std::string::npos)
        << "no VS_FIXEDFILEINFO";
}

// One text of the version resource as Windows' version service reads it (what Explorer's
// Properties window shows).
std::string version_text(const std::string& file, const char* key) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    if (size == 0) return "(no version resource)";
    std::string info(size, '\0');
    if (!GetFileVersionInfoA(file.c_str(), 0, size, info.data())) return "(unreadable version resource)";
    void* value = nullptr;
    UINT length = 0;
    std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || !value) return "(no " + std::string(key) + ")";
    return std::string(static_cast<const char*>(value));
}

TEST_F(PeResources, ShowsTheCopyrightNameAndVersion) {
    struct Row {
        const char* key;
        const char* text;
    } rows[] = {
        {"LegalCopyright", "Copyright (C) 2026 Quillon"},
        {"CompanyName", "Quillon"},
        {"OriginalFilename", "ovKitR.nbr"},
        {"FileVersion", OV_VERSION_TEXT},
        {"ProductVersion", OV_VERSION_TEXT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(version_text(ovtest::module_path(), row.key), row.text);
    }
    EXPECT_EQ(version_text(ovtest::module_path(), "NoSuchKey"), "(no NoSuchKey)");
}

TEST_F(PeResources, CarriesTheIdentityInItsStringTable) {
    // Strings 0..15 form block 1: the identity texts 1, 2 and 3 live there.
    std::string block = tree_->data(6 /* RT_STRING */, 1);
    ASSERT_FALSE(block.empty()) << "no string table block 1";
    EXPECT_EQ(block_string(block, 2), "ovKit");
    EXPECT_EQ(block_string(block, 3), "Quillon");
    EXPECT_EQ(block_string(block, 1).rfind("This plugin contain a miscellanea collection", 0), 0u);
    // Action names: id 1000 + number; 1013 is the sixth string of block 64 (ids 1008..1023).
    EXPECT_EQ(block_string(tree_->data(6, 1013 / 16 + 1), 1013 % 16), "ovGUIDStr");
}

}  // namespace
