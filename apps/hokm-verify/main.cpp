// hokm-verify RECORD...: checks match records written by the game server
// (server.records_dir) from the records alone: commitments against seeds,
// the decks rebuilt from the seeds against the cards shown and dealt, every
// play against the rules, trick winners, scores and the result. One line per
// record; exit status 0 only when every record holds, 1 when any does not,
// 2 for bad arguments. With --public-key every record must also carry a valid
// signature by that key (the server's server.records_signing_seed): the
// rules catch a record that breaks them, the signature any change at all.
// --new-signing-key prints a fresh seed for the server and its public key.
#include <cstdio>
#include <string>

#include "engine/Settings.h"
#include "engine/Sodium.h"
#include "rules/MatchRecord.h"
#include "rules/MatchRecordCheck.h"

int main(int argc, char** argv) {
    engine::Settings settings;
    settings.DefineBool("all_problems", false, "print every problem of a failing record, one a line after it");
    settings.DefineString("public_key", "", "64 hexadecimal digits: records must be signed by this key");
    settings.DefineBool("new_signing_key", false, "print a new signing seed and its public key, and exit");
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-verify RECORD..."); status >= 0)
        return status;
    if (settings.GetBool("new_signing_key")) {
        engine::Bytes32 seed = engine::SecureRandom32();
        std::printf("server.records_signing_seed = \"%s\"\npublic key: %s\n", engine::HexOf(seed).c_str(),
                    engine::HexOf(engine::Ed25519PublicKey(seed)).c_str());
        return 0;
    }
    engine::Bytes32 publicKey{};
    bool checkSignature = !settings.GetString("public_key").empty();
    if (checkSignature && !engine::Bytes32FromHex(settings.GetString("public_key"), publicKey)) {
        std::fprintf(stderr, "hokm-verify: --public-key must be 64 hexadecimal digits\n");
        return 2;
    }
    if (settings.positional.empty()) {
        std::fprintf(stderr, "hokm-verify: name at least one record file\n");
        return 2;
    }
    bool allProblems = settings.GetBool("all_problems");
    int failed = 0;
    for (const std::string& path : settings.positional) {
        rules::MatchRecord record;
        std::string error;
        if (!rules::MatchRecord::ReadFile(path, record, error)) {
            std::printf("FAIL %s: %s\n", path.c_str(), error.c_str());
            ++failed;
            continue;
        }
        rules::RecordCheck check = rules::CheckMatchRecord(record);
        if (checkSignature) {
            std::string problem = rules::CheckRecordSignature(record, publicKey);
            if (!problem.empty()) check.problems.insert(check.problems.begin(), problem);
        }
        if (check.Ok()) {
            std::printf("OK   %s: match %s, %d rounds, %d plays, team %d won %d-%d, %s\n", path.c_str(),
                        record.matchId.c_str(), check.rounds, check.plays, record.result.winnerTeam,
                        record.result.team0Rounds, record.result.team1Rounds,
                        checkSignature ? "signed" : record.signature.empty() ? "unsigned" : "signature not checked");
            continue;
        }
        ++failed;
        std::string more = check.problems.size() > 1
                               ? " (and " + std::to_string(check.problems.size() - 1) + " more)"
                               : "";
        std::printf("FAIL %s: %s%s\n", path.c_str(), check.problems.front().c_str(), more.c_str());
        if (allProblems)
            for (const std::string& p : check.problems) std::printf("       %s\n", p.c_str());
    }
    return failed == 0 ? 0 : 1;
}
