// A locale whose decimal point is ',' for the tests that read and write numbers under it:
// one the machine has installed, else one made with localedef into a private directory that
// LOCPATH names for the rest of the test program. And the two ways of making it the process's
// locale, each undone at the end of its scope.
#ifndef COMMALOCALE_H
#define COMMALOCALE_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <memory>
#include <string>

#include "TestSupport.h"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
// With LOCPATH set, the C library's newlocale loses the copy of the path list it makes on each
// call (std::locale of a name calls it): not a leak of this program's.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}
#endif

class CommaLocale
{
public:
    // The locale, found or made once; name() is empty when neither worked, and why() says so.
    static const CommaLocale& get()
    {
        static const CommaLocale locale;
        return locale;
    }
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }

private:
    CommaLocale()
    {
        static const char* const installed[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                                "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8"};
        for (const char* candidate : installed)
            if (hasCommaPoint(candidate)) {
                name_ = candidate;
                return;
            }
        directory_.reset(new ScratchDir("comma-locale"));
        if (directory_->path().empty()) {
            why_ = "no scratch directory for a locale";
            return;
        }
        const std::string target = directory_->path() + "/de_DE.UTF-8";
        if (!runLocaledef(target)) {
            why_ = "no locale with ',' as decimal point is installed and localedef could not make "
                   "de_DE.UTF-8 (the package \"locales\" holds its sources)";
            return;
        }
        ::setenv("LOCPATH", directory_->path().c_str(), 1);
        if (hasCommaPoint("de_DE.UTF-8"))
            name_ = "de_DE.UTF-8";
        else
            why_ = "the locale localedef made has no ',' decimal point";
    }

    static bool hasCommaPoint(const char* name)
    {
        if (!std::setlocale(LC_ALL, name))
            return false;
        const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        std::setlocale(LC_ALL, "C");
        return comma;
    }

    static bool runLocaledef(const std::string& target)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* const arguments[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, "localedef", &actions, nullptr,
                                         const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        int status = 0;
        if (::waitpid(child, &status, 0) != child)
            return false;
        // 1: warnings only, the locale is written.
        return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    }

    std::string name_;
    std::string why_;
    std::unique_ptr<ScratchDir> directory_;
};

// How the locale is made the process's: the C library's (setlocale) or the C++ global one
// (std::locale::global, which sets the C library's too).
enum class LocaleWay { CLibrary, Global };

inline const char* localeWayName(LocaleWay way)
{
    return way == LocaleWay::CLibrary ? "setlocale" : "std::locale::global";
}

// The locale set one way for the scope; the "C" locale again after it.
class LocaleScope
{
public:
    LocaleScope(LocaleWay way, const std::string& name) : way_(way)
    {
        if (way_ == LocaleWay::CLibrary)
            std::setlocale(LC_ALL, name.c_str());
        else
            std::locale::global(std::locale(name.c_str()));
    }
    ~LocaleScope()
    {
        if (way_ == LocaleWay::CLibrary)
            std::setlocale(LC_ALL, "C");
        else
            std::locale::global(std::locale::classic());
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    LocaleWay way_;
};

// The messages (newest first, tagged), the chain emptied, then the saved file: what a read and
// save under a locale is compared by.
inline std::string messagesAndSaved(const std::string& savedPath)
{
    std::string out;
    for (const std::string& text : taggedMessageTexts())
        out += text + '\n';
    ZtGlobalStatus().clear();
    return out + "--\n" + readFile(savedPath);
}

#endif
