#include "host/doctor/settings_check.h"

#include "tests/support/qt_literals.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace test_support::literals;
using host::Severity;

host::Findings findingsOf(const QByteArray& settings) {
    return host::settingsFindings(QJsonDocument::fromJson(settings).object());
}

/// The one finding about it; an empty one, which is no test's expectation, if there is not just
/// one.
host::Finding about(const host::Findings& findings, const QString& subject) {
    const auto isIt = [&](const host::Finding& finding) { return finding.subject == subject; };
    return std::ranges::count_if(findings, isIt) == 1 ? *std::ranges::find_if(findings, isIt)
                                                      : host::Finding{};
}

Severity worst(const host::Findings& findings) {
    return std::ranges::max(findings, {}, &host::Finding::severity).severity;
}

TEST(SettingsCheck, HasNothingAgainstGoodSettings) {
    EXPECT_EQ(worst(findingsOf(R"({
        "url": "mongodb://h/?serverSelectionTryOnce=false&serverSelectionTimeoutMS=10000&connectTimeoutMS=3000&socketTimeoutMS=30000",
        "redis": {"host": "h", "auth": "a", "name": "n", "port": 6379,
                  "cleint_db": 2, "state_db": 0, "queue_db": 7}})")),
              Severity::Ok);
}

TEST(SettingsCheck, SaysHowTheRegistrysKeyIsSpelled) {
    const auto finding = about(findingsOf(R"({"url": "mongodb://h/", "redis": {"client_db": 5}})"),
                               "redis: \"client_db\""_q);
    EXPECT_EQ(finding.severity, Severity::Warning);
    EXPECT_EQ(finding.advice, "write \"cleint_db\": the key is spelled so"_q);
}

TEST(SettingsCheck, NamesTheKeyThatWasMeant) {
    const auto findings = findingsOf(
        R"({"URL": "mongodb://h/", "url": "mongodb://h/", "redis": {"hots": "h", "statedb": 1}})");
    EXPECT_EQ(about(findings, "\"URL\""_q).advice, "write \"url\""_q);
    EXPECT_EQ(about(findings, "redis: \"hots\""_q).advice, "write \"host\""_q);
    EXPECT_EQ(about(findings, "redis: \"statedb\""_q).advice, "write \"state_db\""_q);
}

TEST(SettingsCheck, SaysWhereAKeyBelongs) {
    const auto findings = findingsOf(R"({"port": 1, "redis": {"url": "mongodb://h/"}})");
    EXPECT_EQ(about(findings, "\"port\""_q).advice, "it belongs into the object \"redis\""_q);
    EXPECT_EQ(about(findings, "redis: \"url\""_q).advice,
              "it belongs outside of the object \"redis\""_q);
}

TEST(SettingsCheck, FindsNoMeaningInAStrangeKey) {
    EXPECT_EQ(about(findingsOf(R"({"url": "mongodb://h/", "colour": 1})"), "\"colour\""_q).advice,
              "take it out"_q);
}

TEST(SettingsCheck, SaysWhatStandsForAMistypedValue) {
    const auto findings = findingsOf(
        R"({"url": "mongodb://h/", "redis": {"port": "6380", "state_db": 1.5, "auth": 1}})");
    const auto port = about(findings, "redis: \"port\""_q);
    EXPECT_EQ(port.severity, Severity::Error);
    EXPECT_EQ(port.found, "is not a number: the plug-in takes 6379"_q);
    EXPECT_EQ(about(findings, "redis: \"state_db\""_q).found,
              "is not a whole number: the plug-in takes 0"_q);
    EXPECT_EQ(about(findings, "redis: \"auth\""_q).found,
              "is not a text: the plug-in takes no password"_q);
}

TEST(SettingsCheck, KnowsPortsAndDatabases) {
    for (const char* redis : {R"({"port": 0})", R"({"port": 65536})"}) {
        EXPECT_EQ(
            about(findingsOf(QByteArray(R"({"url": "mongodb://h/", "redis": )") + redis + '}'),
                  "redis: \"port\""_q)
                .found,
            "is no port: these are 1 to 65535"_q);
    }
    EXPECT_EQ(about(findingsOf(R"({"url": "mongodb://h/", "redis": {"queue_db": -1}})"),
                    "redis: \"queue_db\""_q)
                  .found,
              "is no database: these are counted from 0"_q);
}

TEST(SettingsCheck, NotesRolesThatShareADatabase) {
    EXPECT_EQ(about(findingsOf(R"({"url": "mongodb://h/", "redis": {"queue_db": 0}})"),
                    "Redis databases"_q)
                  .severity,
              Severity::Note);
}

TEST(SettingsCheck, MissesTheUrl) {
    EXPECT_EQ(about(findingsOf("{}"), "\"url\""_q).severity, Severity::Error);
    EXPECT_EQ(about(findingsOf(R"({"url": "h:27017"})"), "\"url\""_q).severity, Severity::Error);
}

TEST(SettingsCheck, RefusesAnUnescapedPasswordWithoutShowingIt) {
    const auto finding =
        about(findingsOf(R"({"url": "mongodb://user:pass@word@h/"})"), "\"url\""_q);
    EXPECT_EQ(finding.severity, Severity::Error);
    EXPECT_FALSE(finding.found.contains("word@"_q) || finding.advice.contains("word@"_q));
}

TEST(SettingsCheck, NamesTheTimeoutsThatAreNotSet) {
    const auto finding = about(findingsOf(R"({"url": "mongodb://h/?connectTimeoutMS=3000"})"),
                               "time-outs in \"url\""_q);
    EXPECT_EQ(finding.severity, Severity::Note);
    EXPECT_EQ(finding.advice, "add the options serverSelectionTryOnce=false&"
                              "serverSelectionTimeoutMS=10000&socketTimeoutMS=30000"_q);
}

TEST(SettingsCheck, ComparesTheTimeoutsThatAreSet) {
    const auto finding = about(
        findingsOf(
            R"({"url": "mongodb://h/?serverSelectionTryOnce=false&serverSelectionTimeoutMS=500&CONNECTTIMEOUTMS=3000&socketTimeoutMS=30000"})"),
        "time-outs in \"url\""_q);
    EXPECT_EQ(finding.found, "others than recommended, which are in parentheses: "
                             "serverSelectionTimeoutMS=500 (10000)"_q);
}

TEST(SettingsFileCheck, WarnsOfAPasswordThatAllMayRead) {
    const QTemporaryDir folder;
    QFile file(folder.filePath("settings.json"_q));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QJsonObject settings{{"redis"_q, QJsonObject{{"auth"_q, "secret"_q}}}};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(host::settingsFileFindings(file.fileName(), settings).front().severity,
              Severity::Warning);
    EXPECT_EQ(host::settingsFileFindings(file.fileName(), {}).front().severity, Severity::Ok);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(host::settingsFileFindings(file.fileName(), settings).front().severity, Severity::Ok);
}

} // namespace
