#include "interfaces/ieav_database.h"
#include "interfaces/imessages_database.h"
#include "interfaces/iul_app_message_repository.h"
#include "tests/contract/loaded_plugin.h"
#include "tests/secured/failed_attempt.h"
#include "tests/support/extended_json.h"
#include "tests/support/mongo_database.h"
#include "tests/support/mongo_server.h"
#include "tests/support/postgresql_server.h"
#include "tests/support/qt_literals.h"

#include <mongocxx/v1/client.hpp>
#include <mongocxx/v1/database.hpp>
#include <mongocxx/v1/uri.hpp>

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using test_support::attempt;
using test_support::FailedAttempt;
using test_support::failsBefore;
using test_support::mongoException;
using test_support::MongoServer;
using test_support::succeeds;
using testing::AllOf;
using testing::Field;
using testing::HasSubstr;
using namespace test_support::literals;

/// The library's own code for a login that failed.
constexpr int loginFailed = 11;
/// The server's own, for a command of one who did not log in.
constexpr int notLoggedIn = 13;
/// The library's own: no server can be used.
constexpr int noServer = 13053;
/// The library's own, after which it gives up looking for a server.
constexpr std::chrono::seconds selectionTimeout{30};

/// With all that has to be escaped in a connection string, in its name and in its password.
constexpr auto user = "meter:re%40der";
constexpr auto escapedUser = "meter%3Are%2540der";
constexpr auto password = "p@ss:w/rd?#[]%41";
constexpr auto escapedPassword = "p%40ss%3Aw%2Frd%3F%23%5B%5D%2541";

/// A server that asks for name and password. What is stored there is the suite's.
class MongoLogin : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::needMongoInstance();
        storage = std::make_unique<test_support::PostgresqlServer>();
        createUser(user, password);
        test_support::MongoServerOptions options;
        options.arguments = QStringList{"--auth"_q};
        server = std::make_unique<MongoServer>(*storage, options);
    }

    static void TearDownTestSuite() {
        server.reset();
        storage.reset();
    }

    /// On another server before the same data, which asks for nothing.
    static void runOnOpenServer(const std::string& command) {
        const MongoServer open{*storage};
        mongocxx::v1::client client{mongocxx::v1::uri{open.url()}};
        client.database("admin").run_command(test_support::fromJson(command));
    }

    static void createUser(const std::string& name, const std::string& word) {
        // FerretDB takes these two roles together, and holds nobody to them.
        runOnOpenServer(R"({"createUser": ")" + name + R"(", "pwd": ")" + word + R"(", "roles": [
            {"role": "readWriteAnyDatabase", "db": "admin"},
            {"role": "clusterAdmin", "db": "admin"}]})");
    }

    static std::string url(const std::string& credentials, const std::string& options = {}) {
        return "mongodb://" + credentials + "127.0.0.1:" + std::to_string(server->port()) + "/" +
               options;
    }

    static std::string rightUrl() {
        return url(std::string(escapedUser) + ":" + escapedPassword + "@");
    }

    static FailedAttempt open(const std::string& url) {
        return attempt(
            [&] { plugin.factory()->CreateMessageDatabaseInst(settingsFor(url), nullptr); });
    }

    static auto fails(int code, const std::string& words) {
        return AllOf(failsBefore(selectionTimeout, mongoException, HasSubstr(words)),
                     Field("code", &FailedAttempt::code, code));
    }

    static inline LoadedPlugin plugin;
    static inline std::unique_ptr<test_support::PostgresqlServer> storage;
    static inline std::unique_ptr<MongoServer> server;
};

TEST_F(MongoLogin, ServesTheRightUser) {
    auto database = plugin.factory()->CreateMessageDatabaseInst(settingsFor(rightUrl()), nullptr);
    model::message message;
    message.modem_id = 7;
    database->UlMessageRepository()->SaveMessage(message);
    auto values = plugin.factory()->CreateEavDatabaseInst(settingsFor(rightUrl()), nullptr);
    EXPECT_NE(values->EAVRepository(), nullptr);
}

TEST_F(MongoLogin, ServesTheRightUserByTheMechanismThatTheUrlNames) {
    EXPECT_THAT(open(rightUrl() + "?authMechanism=SCRAM-SHA-256&authSource=admin"), succeeds());
}

TEST_F(MongoLogin, TellsAWrongPasswordAtOnce) {
    EXPECT_THAT(open(url(std::string(escapedUser) + ":guess@")),
                fails(loginFailed, "Authentication failed."));
}

TEST_F(MongoLogin, TellsAnUnknownUserAsAWrongPassword) {
    EXPECT_THAT(open(url("nobody:guess@")), fails(loginFailed, "Authentication failed."));
}

TEST_F(MongoLogin, TellsAMissingPasswordAsAWrongOne) {
    EXPECT_THAT(open(url(std::string(escapedUser) + "@")),
                fails(loginFailed, "Authentication failed."));
}

TEST_F(MongoLogin, TellsAWrongPasswordAtOnceThoughTheSettingsSayToGoOnLookingForAServer) {
    EXPECT_THAT(open(url("nobody:guess@", "?serverSelectionTryOnce=false")),
                fails(loginFailed, "Authentication failed."));
}

TEST_F(MongoLogin, TellsMissingCredentials) {
    EXPECT_THAT(open(url("")),
                fails(notLoggedIn, "Command listCollections requires authentication"));
}

TEST_F(MongoLogin, TellsAMechanismThatTheServerDoesNotHave) {
    EXPECT_THAT(open(rightUrl() + "?authMechanism=SCRAM-SHA-1"),
                fails(loginFailed, "mechanism SCRAM-SHA-1 which is not enabled"));
}

TEST_F(MongoLogin, TellsAnUnreachableServerByAnotherCode) {
    EXPECT_THAT(open("mongodb://nobody:guess@127.0.0.1:1/"),
                fails(noServer, "connection refused calling hello on '127.0.0.1:1'"));
}

TEST_F(MongoLogin, TellsAPasswordThatWasChangedMeanwhileAtTheNextConnection) {
    createUser("changing", "before");
    auto database =
        plugin.factory()->CreateMessageDatabaseInst(settingsFor(url("changing:before@")), nullptr);
    const auto save = [&](quint64 id) {
        return attempt([&] {
            model::message message;
            message.unique_id = id;
            database->UlMessageRepository()->SaveMessage(message);
        });
    };

    runOnOpenServer(R"({"updateUser": "changing", "pwd": "after"})");
    EXPECT_THAT(save(1), succeeds());

    server->stop();
    server->start();
    EXPECT_THAT(save(2), fails(loginFailed, "Authentication failed."));

    runOnOpenServer(R"({"updateUser": "changing", "pwd": "before"})");
    EXPECT_THAT(save(3), succeeds());
}

} // namespace
