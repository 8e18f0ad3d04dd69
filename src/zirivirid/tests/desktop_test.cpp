/*
 * Checks how the application registers its desktop entry and icon in a user's data directory,
 * against real files in scratch directories. Most tests build a DesktopEnvironment by hand, call
 * register_desktop and compare the files byte for byte, including cases where links, directories
 * or a system-wide registration are already in place. The remaining ones cover the environment
 * variables from which that structure is built, the plugin's warning when no user directory is
 * known, and the parser for single entry values.
 */
#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/native_window/icon.hpp>
#include <zirivirid/native_window/linux_desktop.hpp>
#include <zirivirid/native_window/native_window.hpp>

#include <render_platform/app/app.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zirivirid::native_window::linux_desktop {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnvironmentVariable;
using vorrik_utils::testing::ScratchDirectory;

// Reads in binary so that comparisons are exact. A file that can't be opened gives an empty
// string, so a missing file shows up as a failed comparison.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent directories and replaces earlier content. The temporary stream closes at
// the end of its statement, so the file is complete on return.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string icon_bytes() {
    const auto png = embedded_icon_png();
    return std::string(reinterpret_cast<const char*>(png.data()), png.size());
}

// Sets nothing but the data directory, so the process's own environment variables play no part in
// these tests.
DesktopEnvironment user_at(const fs::path& data_home) {
    DesktopEnvironment environment;
    environment.data_home = data_home;
    return environment;
}

TEST(Desktop, TheUserFilesAreTheSevenLinesAndThe256PixelIcon) {
    ScratchDirectory scratch;
    EXPECT_EQ(register_desktop(user_at(scratch.path())), RegistrationOutcome::Registered);
    EXPECT_EQ(read(scratch / "applications/org.rararerud.Desktop.desktop"),
              "[Desktop Entry]\nType=Application\nName=RarareRud\nExec=false\nIcon=org.rararerud.Desktop\n"
              "StartupWMClass=org.rararerud.Desktop\nNoDisplay=true\n");
    // The identifier appears in both file names and in the entry's Icon and StartupWMClass; the
    // parts between its dots have 3, 9 and 7 characters, which with two dots makes 21.
    EXPECT_EQ(app::kApplicationId.size(), 21u);
    EXPECT_EQ(read(scratch / "icons/hicolor/256x256/apps/org.rararerud.Desktop.png"), icon_bytes());
    const RuntimeIcon icon = load_runtime_icon();
    EXPECT_EQ(icon.width, 256u);
    EXPECT_EQ(icon.height, 256u);
    // Four bytes for each pixel, 262144 in all.
    EXPECT_EQ(icon.rgba.size(), 256u * 256u * 4u);
}

TEST(Desktop, UnchangedFilesAreNotWrittenAgainAndChangedOnesAreReplaced) {
    ScratchDirectory scratch;
    ASSERT_EQ(register_desktop(user_at(scratch.path())), RegistrationOutcome::Registered);
    const fs::path entry = desktop_path(scratch.path());
    struct stat before;
    ASSERT_EQ(stat(entry.c_str(), &before), 0);
    ASSERT_EQ(register_desktop(user_at(scratch.path())), RegistrationOutcome::Registered);
    struct stat after;
    ASSERT_EQ(stat(entry.c_str(), &after), 0);
    // A new file put in place of the existing one would have another inode, so the same number
    // shows that the entry was kept.
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged entry is left as it is";
    // Any difference from the expected text must lead to replacement, even if the file is a
    // readable entry.
    write(entry, "[Desktop Entry]\nName=old\n");
    ASSERT_EQ(register_desktop(user_at(scratch.path())), RegistrationOutcome::Registered);
    EXPECT_EQ(read(entry), desktop_entry_text());
    // Nothing but the two files is left beside them.
    std::size_t files = 0;
    // The icon lies in another directory, so a count of one means that no temporary file stayed
    // beside the entry.
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(entry.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(Desktop, APlantedLinkIsReplacedAndItsTargetIsNeverWritten) {
    ScratchDirectory scratch;
    // The link's target lies outside the data directory, so a write that followed the link would
    // change it.
    const fs::path victim = scratch / "victim.txt";
    write(victim, "keep me");
    const fs::path entry = desktop_path(scratch / "data");
    fs::create_directories(entry.parent_path());
    fs::create_symlink(victim, entry);
    fs::create_directories(icon_path(scratch / "data").parent_path());
    // A dangling link is a case of its own: an existence check that follows links reports nothing
    // there, while opening the path for writing would create the target.
    fs::create_symlink(scratch / "nowhere.png", icon_path(scratch / "data"));  // dangling
    EXPECT_EQ(register_desktop(user_at(scratch / "data")), RegistrationOutcome::Registered);
    EXPECT_EQ(read(victim), "keep me");
    // Both checks are needed, because is_regular_file follows links and would also accept one that
    // leads to a regular file.
    EXPECT_FALSE(fs::is_symlink(entry));
    EXPECT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(read(entry), desktop_entry_text());
    EXPECT_FALSE(fs::exists(scratch / "nowhere.png"));
    EXPECT_EQ(read(icon_path(scratch / "data")), icon_bytes());
}

TEST(Desktop, ADirectoryReachedThroughALinkIsRefused) {
    ScratchDirectory scratch;
    fs::create_directories(scratch / "elsewhere");
    fs::create_directories(scratch / "data/icons/hicolor/256x256");
    // Only the last directory is a link. The entry's own path is ordinary, so the icon's path
    // alone must be enough to make registration fail.
    fs::create_directory_symlink(scratch / "elsewhere", scratch / "data/icons/hicolor/256x256/apps");
    try {
        register_desktop(user_at(scratch / "data"));
        // Reached only if nothing was thrown; without it the test would pass when registration
        // wrongly succeeds.
        ADD_FAILURE() << "wrote through a linked directory";
    } catch (const RegistrationError& error) {
        EXPECT_EQ(error.action, "inspect registration destination");
    }
    // The refusal has to come before anything is written through the link.
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

TEST(Desktop, ADirectoryAtTheEntryFailsWithTheRemovalText) {
    ScratchDirectory scratch;
    // Makes a directory at the very path where the entry file belongs.
    fs::create_directories(desktop_path(scratch.path()));
    try {
        register_desktop(user_at(scratch.path()));
        ADD_FAILURE() << "a directory was replaced";
    } catch (const RegistrationError& error) {
        EXPECT_EQ(error.action, "remove existing registration destination");
        // The text after the colon is the cause and is not compared; action and path must come
        // first, in this order.
        EXPECT_TRUE(std::string(error.what()).starts_with("remove existing registration destination " + desktop_path(scratch.path()).string() + ": "))
            << error.what();
    }
}

TEST(Desktop, ACompleteSystemRegistrationIsNotDuplicatedAndAnIncompleteOneIs) {
    struct Case {
        const char* name;
        std::string entry;
        bool linked_icon;
        RegistrationOutcome outcome;
    };
    const std::string id(app::kApplicationId);
    // The Exec line differs from the one the application writes itself, yet this entry counts as
    // complete: its command need not match.
    const std::string good = "[Desktop Entry]\nType=Application\nName=RarareRud\nExec=/usr/bin/rr --x\nIcon=" + id +
                             "\nStartupWMClass=" + id + "\n";
    // Each incomplete row departs from the good entry in one respect. Values are read byte for
    // byte, so in "Name = RarareRud" the key carries a blank and no "Name" is found; keys outside
    // the [Desktop Entry] group don't count, nor does an icon that is a link.
    const Case cases[] = {
        {"complete", good, false, RegistrationOutcome::AlreadySystemWide},
        {"blanks around Name's equals sign", "[Desktop Entry]\nType=Application\nName = RarareRud\nExec=x\nIcon=" + id +
                                                 "\nStartupWMClass=" + id + "\n",
         false, RegistrationOutcome::Registered},
        {"keys in another group", "[Other]\nType=Application\nName=RarareRud\nExec=x\nIcon=" + id + "\nStartupWMClass=" + id + "\n", false,
         RegistrationOutcome::Registered},
        {"linked icon", good, true, RegistrationOutcome::Registered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, so that files of one case can't decide the next.
        ScratchDirectory scratch;
        write(desktop_path(scratch / "system"), c.entry);
        if (c.linked_icon) {
            write(scratch / "real.png", "png");
            fs::create_directories(icon_path(scratch / "system").parent_path());
            fs::create_symlink(scratch / "real.png", icon_path(scratch / "system"));
        } else {
            // Three bytes of text are enough in the complete case, so the icon has to be there but
            // its content is not compared.
            write(icon_path(scratch / "system"), "png");
        }
        DesktopEnvironment environment = user_at(scratch / "user");
        // The first directory does not exist; the search has to go on to the next one.
        environment.data_dirs = {scratch / "missing", scratch / "system"};
        EXPECT_EQ(register_desktop(environment), c.outcome);
        // The user's entry must exist exactly when the outcome says it was registered.
        EXPECT_EQ(fs::exists(desktop_path(scratch / "user")), c.outcome == RegistrationOutcome::Registered);
    }
}

TEST(Desktop, TheEnvironmentKeepsAbsolutePathsOnly) {
    struct Case {
        const char* dirs;
        const char* data_home;
        const char* home;
        std::vector<fs::path> data_dirs;
        std::optional<fs::path> user;
    };
    // Unset and empty XDG_DATA_DIRS both give the two default directories. A set list keeps its
    // absolute parts: "a:/b::c:/d" becomes /b and /d, and "a:b" becomes an empty list, not the
    // defaults. A relative XDG_DATA_HOME is dropped, so HOME takes its place.
    const Case cases[] = {
        {nullptr, "/data", "/home/u", {"/usr/local/share", "/usr/share"}, fs::path("/data")},
        {"", "relative", "/home/u", {"/usr/local/share", "/usr/share"}, fs::path("/home/u")},
        {"a:/b::c:/d", nullptr, nullptr, {"/b", "/d"}, std::nullopt},
        {"a:b", "", "", {}, std::nullopt},
    };
    // Keeps an unset variable (nullptr) apart from one set to an empty string.
    const auto value = [](const char* text) { return text != nullptr ? std::optional<std::string>(text) : std::nullopt; };
    for (const Case& c : cases) {
        const ScopedEnvironmentVariable dirs("XDG_DATA_DIRS", value(c.dirs));
        const ScopedEnvironmentVariable data_home("XDG_DATA_HOME", value(c.data_home));
        const ScopedEnvironmentVariable home("HOME", value(c.home));
        const DesktopEnvironment environment = DesktopEnvironment::from_process();
        EXPECT_EQ(environment.data_dirs, c.data_dirs);
        // The data directory takes precedence; HOME is looked at only without one.
        const std::optional<fs::path> user = environment.data_home ? environment.data_home
                                             : environment.home    ? std::optional(*environment.home)
                                                                   : std::nullopt;
        EXPECT_EQ(user, c.user);
    }
}

TEST(Desktop, WithoutAUserDirectoryThePluginWarnsAtFinish) {
    // Has to exist before the plugin is added so that no message is missed.
    vorrik_log::testing::LogCapture log("zirivirid::native_window");
    const ScopedEnvironmentVariable data_home("XDG_DATA_HOME", std::nullopt);
    const ScopedEnvironmentVariable home("HOME", std::nullopt);
    ScratchDirectory scratch;
    // Points the search at an empty directory, so a registration installed on the machine running
    // the test can't change the outcome.
    const ScopedEnvironmentVariable dirs("XDG_DATA_DIRS", scratch.path().string());
    render_platform::app::App app;
    app.add_plugins(NativeWindowIntegrationPlugin());
    // While plugins are being added the problem is only stored as a resource; finish logs it and
    // removes it, so it is reported once.
    EXPECT_TRUE(app.world().contains_resource<PendingDesktopRegistrationDiagnostic>());
    app.finish();
    EXPECT_FALSE(app.world().contains_resource<PendingDesktopRegistrationDiagnostic>());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"cannot register RarareRud desktop identity without an absolute XDG_DATA_HOME or HOME"});
}

TEST(Desktop, DesktopEntryValuesAreReadByteForByte) {
    // One text for several rules: a carriage return before the line end is dropped, the first
    // equals sign ends the key, so the value "A = B" keeps the second, and blanks in a value stay.
    // The unclosed "[Desk" does not end the group, so Exec after it is still found, while Icon
    // under [Other] is not.
    const std::string_view file = "# c\n[Desktop Entry]\r\nName=A = B\r\n#Exec=no\nbroken\n[Desk\nExec= x \n[Other]\nIcon=y\n";
    EXPECT_EQ(desktop_entry_value(file, "Name"), "A = B");
    EXPECT_EQ(desktop_entry_value(file, "Exec"), " x ");
    EXPECT_EQ(desktop_entry_value(file, "Icon"), std::nullopt);
    EXPECT_EQ(desktop_entry_value(file, "#Exec"), std::nullopt);
    EXPECT_EQ(desktop_entry_value(file, "[Desk"), std::nullopt);
}

}  // namespace
}  // namespace zirivirid::native_window::linux_desktop
