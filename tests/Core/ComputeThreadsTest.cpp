// The thread count of an engine's run: the rule over the processors, the cores, the load and the
// model, and the reading of those facts from proc and sys files laid out as the kernel writes them.

#include "Core/ComputeThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 megabyte = 1024 * 1024;
// The product, 4,194,304,000, does not fit a 32-bit int, so the factors are qint64. A model this
// large never limits the count, which leaves the processors and the load to decide.
constexpr qint64 largeModel = 4000 * megabyte;
constexpr qint64 perThread = ComputeThreads::generationBytesPerThread;

// The fields are the online processors, the usable ones, the physical cores and the runnable
// tasks. An idle machine has as many cores as processors and no load.
Processors idle(int processors) {
    return Processors{processors, processors, processors, 0};
}

TEST(ComputeThreads, AnIdleMachineWithALargeModelLeavesTwoProcessorsAndUsesEightAtMost) {
    // Two processors are left free, so 4 gives 2 and 10 gives 8. With 16 the remaining 14 are cut
    // to the cap of 8, and with 1 or 2 the floor of one thread holds.
    for (const auto& [processors, threads] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {10, 8}, {16, 8}, {64, 8}}) {
        EXPECT_EQ(ComputeThreads::count(idle(processors), largeModel, perThread), threads) << processors;
    }
}

TEST(ComputeThreads, TheCountFollowsTheUsableProcessorsTheCoresTheLoadAndTheModel) {
    struct Case {
        const char* name;
        Processors processors;
        qint64 modelBytes;
        int threads;
    };
    // Each case lets one limit decide while the others leave room. A load of 10 on 16 processors
    // gives 16 - 10 = 6, so the two spare processors are not taken off a second time. A machine
    // load of 8 with 8 of 16 processors usable counts as 8 * 8 / 16 = 4, which leaves 4.
    const std::vector<Case> cases = {
        {"affinity or quota of 4 on a machine of 16", {16, 4, 4, 0}, largeModel, 2},
        {"16 processors on 4 cores", {16, 16, 4, 0}, largeModel, 4},
        {"a load that fills every processor", {15, 15, 15, 40}, largeModel, 1},
        {"a load of 10 on 16 processors", {16, 16, 16, 10}, largeModel, 6},
        {"a load of 13 on 16 processors", {16, 16, 16, 13}, largeModel, 3},
        {"the machine's load falls on the share of the processors this process may use",
         {16, 8, 8, 8},
         largeModel,
         4},
        {"a tiny model", idle(16), megabyte, 1},
        {"no model size", idle(16), 0, 1},
        {"a model of three threads' worth", idle(16), 3 * perThread, 3},
        {"nonsense facts", {0, -3, 0, -1}, largeModel, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeThreads::count(c.processors, c.modelBytes, perThread), c.threads) << c.name;
    }
}

// A proc and sys tree of a machine of 8 processors in 4 cores (two threads each).
class ProcessorFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        write("sys/devices/system/cpu/online", "0-7\n");
        for (int cpu = 0; cpu < 8; ++cpu) {
            // Clearing the lowest bit gives the first processor of the pair: 5 becomes 4, so
            // processors 4 and 5 both list "4-5" and count as one core.
            const int first = cpu & ~1;
            write(QStringLiteral("sys/devices/system/cpu/cpu%1/topology/thread_siblings_list").arg(cpu),
                  QStringLiteral("%1-%2\n").arg(first).arg(first + 1).toUtf8());
        }
        write("proc/self/status", "Name:\ttest\nCpus_allowed:\tff\nCpus_allowed_list:\t0-7\n");
        // A line that starts with "0::" is the control groups v2 form; the path after it is looked
        // up below sys/fs/cgroup.
        write("proc/self/cgroup", "0::/user.slice/app\n");
        // The fourth field holds the running tasks before the slash and all tasks after it. The 1
        // here is the reading process itself.
        write("proc/loadavg", "0.50 0.40 0.30 1/345 12345\n");
    }

    // Replaces the whole content on each call, so a test can overwrite what SetUp laid out. The
    // file is closed on return, so the bytes are there for the next read(). A failed assertion
    // leaves only this helper, not the calling test.
    void write(const QString& path, const QByteArray& bytes) {
        const QString full = root.filePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    Processors read() const { return readProcessors(root.path()); }

    QTemporaryDir root;
};

TEST_F(ProcessorFiles, AnUnconfinedProcessSeesEveryProcessorAndItsCores) {
    const Processors processors = read();
    EXPECT_EQ(processors.online, 8);
    EXPECT_EQ(processors.usable, 8);
    EXPECT_EQ(processors.physicalCores, 4);
    EXPECT_DOUBLE_EQ(processors.runnable, 0) << "the reader itself is the one running task";
}

TEST_F(ProcessorFiles, TheAffinityNarrowsTheProcessorsAndTheirCores) {
    // Processors 0, 2 and 3 are allowed. 0 belongs to the pair 0-1 and 2 and 3 share a pair, so
    // three processors make two cores.
    write("proc/self/status", "Cpus_allowed_list:\t0,2-3\n");
    const Processors processors = read();
    EXPECT_EQ(processors.usable, 3);
    EXPECT_EQ(processors.physicalCores, 2);
    EXPECT_EQ(processors.online, 8);
}

TEST_F(ProcessorFiles, ACpuQuotaOfTheGroupOrAParentCapsTheProcessors) {
    // The process's own group has no limit, so the cap of 250000 / 100000 = 2.5 can only come from
    // the parent. A reader that stopped at the own group would report 8.
    write("sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/user.slice/cpu.max", "250000 100000\n");
    EXPECT_EQ(read().usable, 3) << "2.5 processors' time rounds up";

    // Under v1 the reader has to pick the line whose controller list contains cpu, not the memory
    // line, and that list also names the folder. The v2 files written above no longer apply.
    write("proc/self/cgroup", "4:memory:/x\n1:cpu,cpuacct:/box\n");
    write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "100000\n");
    write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(read().usable, 1) << "control groups v1";

    // In v1 a quota of -1 means unlimited, so the affinity of 0-7 from SetUp decides again.
    write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "-1\n");
    EXPECT_EQ(read().usable, 8) << "no quota";
}

TEST_F(ProcessorFiles, TheTasksReadyToRunBesidesTheReaderAreTheLoad) {
    // The load is 41 - 1 = 40, taken from the running count. The one-minute average of 40.10 is
    // close, but would fail the comparison.
    write("proc/loadavg", "40.10 30.00 20.00 41/900 4242\n");
    EXPECT_DOUBLE_EQ(read().runnable, 40);
}

TEST_F(ProcessorFiles, MissingOrBrokenFilesCountAsTheLeast) {
    QTemporaryDir empty;
    const Processors nothing = readProcessors(empty.path());
    EXPECT_EQ(nothing.online, 1);
    EXPECT_EQ(nothing.usable, 1);
    EXPECT_EQ(nothing.physicalCores, 1);
    EXPECT_DOUBLE_EQ(nothing.runnable, 0);

    // A reversed range, a word and a negative number yield no processor at all. Taken literally
    // that would leave none usable, so the online count stands in.
    write("proc/self/status", "Cpus_allowed_list:\t7-2,x,-1\n");
    write("proc/loadavg", "garbage\n");
    // A quota and period of zero must neither divide by zero nor cap the count; usable stays at 8.
    write("sys/fs/cgroup/user.slice/app/cpu.max", "0 0\n");
    const Processors broken = read();
    EXPECT_EQ(broken.usable, 8) << "an unreadable affinity leaves the online processors";
    EXPECT_DOUBLE_EQ(broken.runnable, 0);
}

// The smallest real speech model (75 MB) shares its work out as far as the machine allows; the
// tests' generated one (under 3 MB) does not.
TEST(ComputeThreads, ATranscriptionSharesOutSmallerModelsThanAGeneration) {
    // The same 75 MB gives 8 threads at the transcription share but 4 at the larger generation
    // share, so callers have to pass the share that fits their work.
    const qint64 smallestSpeechModel = 75 * megabyte;
    EXPECT_EQ(
        ComputeThreads::count(idle(16), smallestSpeechModel, ComputeThreads::transcriptionBytesPerThread), 8);
    EXPECT_EQ(ComputeThreads::count(idle(16), smallestSpeechModel, ComputeThreads::generationBytesPerThread),
              4);
    EXPECT_EQ(ComputeThreads::count(idle(16), 3 * megabyte, ComputeThreads::transcriptionBytesPerThread), 1);
}

TEST(ComputeThreads, ThisMachineReadsAsAtLeastOneUsableProcessor) {
    // Reads the real machine, where exact numbers are unknown, so only the order is checked: 1 <=
    // cores <= usable <= online.
    const Processors processors = readProcessors();
    EXPECT_GE(processors.usable, 1);
    EXPECT_LE(processors.usable, processors.online);
    EXPECT_GE(processors.physicalCores, 1);
    EXPECT_LE(processors.physicalCores, processors.usable);
}

} // namespace
