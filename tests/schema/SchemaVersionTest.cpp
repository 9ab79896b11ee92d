// The routines and grants the programs carry: sql/schema.sql holds them as the programs do, a database knows
// which set it has, and a program refuses a database it cannot work on rather than half-working.
#include "schema/EmbeddedSql.h"
#include "schema/SchemaVersion.h"
#include "schema/SqlScript.h"
#include "startup/SchemaUpgrade.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QFile>

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Reads a file from the source tree as UTF-8; a file that cannot be opened reads as an empty
// string, so the comparisons below fail instead of throwing.
QString fileText(const QString& relative) {
    QFile f(sourcePath(relative));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(SqlScriptTest, SplitsAsTheDatabaseClientDoes) {
    struct Case {
        const char* script;
        QStringList statements;
    };
    // Each case pairs a script with the statements expected after trimming. A leading "--" comment
    // stays attached to the statement after it, a trailing "#" comment yields nothing, and a
    // script holding only a comment yields an empty list.
    const Case cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"-- a comment; not a statement\nselect 1;\n# another; too\n", {"-- a comment; not a statement\nselect 1"}},
        {"select 'a;b', \"c;d\", `e;f`;", {"select 'a;b', \"c;d\", `e;f`"}},
        {"select 'it''s; here', 'back\\'slash;';", {"select 'it''s; here', 'back\\'slash;'"}},
        {"select /* a; b */ 1;", {"select /* a; b */ 1"}},
        {"DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\nselect 3;",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "select 3"}},
        {"select 1", {"select 1"}},  // the last one without its delimiter
        {"  \n-- only a comment\n", {}},
    };
    for (const Case& c : cases) {
        QStringList got = schema::splitSqlScript(QString::fromUtf8(c.script));
        // Trimming makes the comparison ignore the whitespace and newlines the splitter leaves
        // around each statement.
        for (QString& s : got) s = s.trimmed();
        EXPECT_EQ(got, c.statements) << c.script;
    }
}

// The section of sql/schema.sql that scripts/assemble-schema writes, as it must read now.
TEST(SchemaFileTest, NewInstallationsFileHoldsTheProgramsRoutinesAndGrants) {
    // The expected section is rebuilt in the order the assembler writes it: this header, then each
    // embedded file under its own "-- sql/" line, then the version row and the end marker.
    QString section = QStringLiteral(
        "-- ---- Routines and grants (begin): made by scripts/assemble-schema from sql/procedures and sql/grants.sql\n");
    for (const schema::SqlFile& f : schema::embeddedSqlFiles()) {
        // Each embedded copy must equal its file under sql/ exactly, so an edited procedure fails
        // here until the program is rebuilt.
        EXPECT_EQ(f.text, fileText(QStringLiteral("sql/") + f.name)) << "rebuild: " << f.name.toStdString();
        section += QStringLiteral("-- sql/") + f.name + u'\n' + f.text;
        // A newline is added only when the file text lacks one, so the next "-- sql/" header
        // always starts a line.
        if (!section.endsWith(u'\n')) section += u'\n';
    }
    const schema::Version v = schema::programVersion();
    section += QStringLiteral("REPLACE INTO `schema_version` (`id`, `version`, `checksum`) VALUES (1, %1, '%2');\n")
                   .arg(v.number)
                   .arg(v.checksum);
    section += QStringLiteral("-- ---- Routines and grants (end) ----\n");
    EXPECT_TRUE(fileText(QStringLiteral("sql/schema.sql")).contains(section)) << "run scripts/assemble-schema";
}

class SchemaVersionTest : public DatabaseTest {};

// Upgrading a database already at the program's version may still run statements, but none of them
// may create routines or grant rights.
TEST_F(SchemaVersionTest, NewInstallationIsThisVersionAndIsOnlyLookedAt) {
    ASSERT_TRUE(schema::storedVersion().has_value());
    EXPECT_EQ(*schema::storedVersion(), schema::programVersion());
    const SchemaUpgradeResult r = upgradeSchema();
    for (const QString& statement : r.executed)
        EXPECT_FALSE(statement.contains(QLatin1String("CREATE")) || statement.contains(QLatin1String("GRANT")))
            << statement.toStdString();
}

TEST_F(SchemaVersionTest, ANewerDatabaseIsRefusedAndAnOlderOneOnlyByTheSuperuserUpgraded) {
    const int mine = schema::programVersion().number;
    // A stored version one above the program's, such as 8 against 7, must make upgradeSchema throw
    // a mismatch whose text names both numbers.
    exec(QStringLiteral("update schema_version set version = %1").arg(mine + 1));
    try {
        upgradeSchema();
        ADD_FAILURE() << "a newer database was taken";
    } catch (const schema::SchemaMismatch& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("База данных обновлена более новой версией Kavrin (версия базы %1, "
                                                       "эта программа знает версию %2).")
                                            .arg(mine + 1)
                                            .arg(mine)))
            << e.text().toStdString();
    }
    EXPECT_EQ(schema::storedVersion()->number, mine + 1);  // nothing changed

    // Older, or made before versions were recorded: a person's session refuses, the superuser's upgrades.
    for (const std::optional<schema::Version>& older : {std::optional<schema::Version>{{mine - 1, QString()}},
                                                         std::optional<schema::Version>{}})
        EXPECT_THROW(schema::checkCompatible(older, false), schema::SchemaMismatch);
    // With true, the superuser's session, a database with no recorded version is accepted rather
    // than refused.
    EXPECT_NO_THROW(schema::checkCompatible(std::nullopt, true));
    // Without the table the database looks older than versioning; upgradeSchema must then record
    // exactly the program's version and checksum.
    exec(QStringLiteral("drop table schema_version"));
    upgradeSchema();
    EXPECT_EQ(*schema::storedVersion(), schema::programVersion());
}

}  // namespace
