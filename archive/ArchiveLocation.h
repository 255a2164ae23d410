// Where the archive is. The user names it with --archive (sondrel-cli, sondrel), the
// environment variable SONDREL_ARCHIVE, or the window's options, in that order of precedence;
// otherwise it is the file "archive.sqlite" in the user's data folder "Sondrel"
// ($XDG_DATA_HOME/Sondrel on Linux, ~/.local/share/Sondrel when XDG_DATA_HOME is not set).
//
// A location is a path ("/data/archive.sqlite") or "sqlite:" and a path: both are a SQLite file.
// A PostgreSQL database is named by a connection URL ("postgresql://..." or "postgres://...")
// or a key=value connection string ("host=/run/pg dbname=site"), passed to libpq as written:
// user, password, host and the rest follow libpq's rules (the string, PGPASSFILE and ~/.pgpass,
// the PG* environment variables). Any other URL names a backend that this program does not
// have; such a location is refused with afBadLocation when opened.
//
// A password in a connection string never reaches a message: Text is the string with its
// password masked ("***"), and only Connection holds it.
//
// Threads: any; pure functions (UserDataFolder reads the environment).
#pragma once

#include <optional>
#include <string>

namespace Sondrel {

struct TArchiveLocation {
    std::string Text;    // as the user wrote it, a password masked, for messages
    std::string Backend; // "sqlite", "postgresql", or the scheme of a URL this program may not know
    std::string Path;    // the file, for "sqlite"
    std::string Connection; // the connection string as written, for "postgresql"

    bool operator==(const TArchiveLocation&) const = default;
};

// The location a text names; nothing for an empty text.
std::optional<TArchiveLocation> ParseArchiveLocation(const std::string& text);

// The text with the password of a PostgreSQL connection string masked ("***"): the user
// information of a URL ("postgresql://user:***@host"), a "password=" parameter of a URL or a
// key=value string. Any other text comes back as it is.
std::string MaskConnectionPassword(const std::string& text);

// Whether the text is a PostgreSQL connection string (URL or key=value).
bool IsPostgresConnectionString(const std::string& text);

// The first of the texts given that is not empty, else the default file.
TArchiveLocation ResolveArchiveLocation(const std::string& option, const std::string& environment,
                                        const std::string& setting);

// The default file: UserDataFolder() / "archive.sqlite".
std::string DefaultArchivePath();

// The folder where the program keeps the user's data ("Sondrel" in the platform's folder for
// applications' data).
std::string UserDataFolder();

} // namespace Sondrel
