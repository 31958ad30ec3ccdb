// A process killed while it saves must never leave a settings file that is cut short.
#include "settings/rkQuickIni.h"

#include "TestFiles.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ostra::TrkQuickIni;

namespace {

constexpr int kKeys = 400;

void WriteGeneration(const QString &path, int generation)
{
    TrkQuickIni ini(path, true);
    for (int k = 0; k < kKeys; ++k)
        ini.WriteInteger("Section" + std::to_string(k % 7), "Key" + std::to_string(k), generation);
}

// -1 unless every key is there and all hold the same generation.
int ReadGeneration(const QString &path)
{
    TrkQuickIni ini(path, false);
    const int first = ini.ReadInteger("Section0", "Key0", -1);
    for (int k = 1; k < kKeys; ++k)
        if (ini.ReadInteger("Section" + std::to_string(k % 7), "Key" + std::to_string(k), -2) != first)
            return -1;
    return first;
}

} // namespace

TEST(QuickIniCrash, KillDuringSaveLeavesOldOrNewFile)
{
    ostra::test::TempFolder dir;
    const QString path = dir.File("OstraZtCorvozip.ini");
    WriteGeneration(path, 0);
    ASSERT_EQ(ReadGeneration(path), 0);

    std::mt19937 rng(7);
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Each round's saves carry the round in their generation, so the parent can see the
        // child's first save land (however loaded the machine) before it kills at a random
        // point of a later one.
        const int base = (round + 1) * 100000;
        if (pid == 0) {
            for (int generation = base + 1;; ++generation) WriteGeneration(path, generation);
        }
        for (int wait = 0; wait < 2000 && ReadGeneration(path) < base; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const int generation = ReadGeneration(path);
        ASSERT_GE(generation, 0) << "settings file damaged in round " << round;
        lastSeen = std::max(lastSeen, generation);
    }
    EXPECT_GT(lastSeen, 100000); // the children did get saves through
}
