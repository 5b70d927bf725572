#include "Core/ComputeThreads.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

namespace {

constexpr int runnableSamples = 3;
constexpr auto betweenSamples = std::chrono::milliseconds(1);

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(64 * 1024).trimmed();
}

// A processor list as the kernel writes it: "0-3,8,10-11".
std::set<int> parseProcessorList(const QByteArray& text) {
    std::set<int> processors;
    for (const QByteArray& part : text.trimmed().split(',')) {
        const QList<QByteArray> bounds = part.trimmed().split('-');
        bool firstOk = false, lastOk = false;
        const int first = bounds.value(0).toInt(&firstOk);
        const int last = bounds.size() == 2 ? bounds.value(1).toInt(&lastOk) : first;
        if (!firstOk || (bounds.size() == 2 && !lastOk) || bounds.size() > 2 || first < 0 || last < first ||
            last - first > 4096) {
            continue;
        }
        for (int processor = first; processor <= last; ++processor) {
            processors.insert(processor);
        }
    }
    return processors;
}

std::set<int> allowedProcessors(const QString& root) {
    for (const QByteArray& line : readSmallFile(root + QStringLiteral("proc/self/status")).split('\n')) {
        if (line.startsWith("Cpus_allowed_list:")) {
            return parseProcessorList(line.mid(int(sizeof "Cpus_allowed_list:") - 1));
        }
    }
    return {};
}

// A quota of `quota` microseconds every `period` microseconds allows that many processors' time,
// rounded up; 0 when there is no quota.
int processorsOfQuota(double quota, double period) {
    if (!(quota > 0) || !(period > 0)) {
        return 0;
    }
    return std::max(1, int(std::ceil(quota / period)));
}

// The smallest CPU quota on the way from this process's control group up to the root, in
// processors; 0 without one. Control groups v2 ("0::/path", cpu.max) and v1 (the "cpu"
// controller's cpu.cfs_quota_us and cpu.cfs_period_us).
int quotaProcessors(const QString& root) {
    int least = 0;
    const auto take = [&least](int processors) {
        if (processors > 0 && (least == 0 || processors < least)) {
            least = processors;
        }
    };
    for (const QByteArray& line : readSmallFile(root + QStringLiteral("proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3) {
            continue;
        }
        const QString path = QString::fromUtf8(fields.mid(2).join(':'));
        if (path.contains(QStringLiteral(".."))) {
            continue;
        }
        const bool unified = fields[0] == "0" && fields[1].isEmpty();
        const bool cpuController = fields[1].split(',').contains("cpu");
        if (!unified && !cpuController) {
            continue;
        }
        const QString mount =
            root + (unified ? QStringLiteral("sys/fs/cgroup")
                            : QStringLiteral("sys/fs/cgroup/") + QString::fromUtf8(fields[1]));
        for (QString group = QDir::cleanPath(QStringLiteral("/") + path);;
             group = QDir::cleanPath(group + QStringLiteral("/.."))) {
            const QString folder = mount + group;
            if (unified) {
                const QList<QByteArray> max = readSmallFile(folder + QStringLiteral("/cpu.max")).split(' ');
                if (max.size() == 2 && max[0] != "max") {
                    take(processorsOfQuota(max[0].toDouble(), max[1].toDouble()));
                }
            } else {
                take(processorsOfQuota(
                    readSmallFile(folder + QStringLiteral("/cpu.cfs_quota_us")).toDouble(),
                    readSmallFile(folder + QStringLiteral("/cpu.cfs_period_us")).toDouble()));
            }
            if (group == QStringLiteral("/")) {
                break;
            }
        }
    }
    return least;
}

// Processors that share a core list the same siblings; a processor without a topology counts as
// a core of its own.
int coresAmong(const std::set<int>& processors, const QString& root) {
    QSet<QByteArray> cores;
    for (const int processor : processors) {
        const QString topology =
            root + QStringLiteral("sys/devices/system/cpu/cpu%1/topology/").arg(processor);
        QByteArray siblings = readSmallFile(topology + QStringLiteral("core_cpus_list"));
        if (siblings.isEmpty()) {
            siblings = readSmallFile(topology + QStringLiteral("thread_siblings_list"));
        }
        cores.insert(siblings.isEmpty() ? QByteArray::number(processor) : siblings);
    }
    return int(cores.size());
}

// The fourth field of the load average, "running/total": the tasks ready to run right now,
// the reader among them. A few samples smooth the moment.
double runnableBesidesCaller(const QString& root) {
    double sum = 0;
    int samples = 0;
    for (int sample = 0; sample < runnableSamples; ++sample) {
        if (sample > 0) {
            std::this_thread::sleep_for(betweenSamples);
        }
        const QList<QByteArray> fields = readSmallFile(root + QStringLiteral("proc/loadavg")).split(' ');
        bool ok = false;
        const int running = fields.value(3).split('/').value(0).toInt(&ok);
        if (ok && running >= 0) {
            sum += std::max(0, running - 1);
            ++samples;
        }
    }
    return samples > 0 ? sum / samples : 0.0;
}

} // namespace

Processors readProcessors(const QString& rootFolder) {
    const QString root = rootFolder.endsWith(u'/') ? rootFolder : rootFolder + u'/';
    Processors processors;
    const std::set<int> online =
        parseProcessorList(readSmallFile(root + QStringLiteral("sys/devices/system/cpu/online")));
    std::set<int> allowed = allowedProcessors(root);
    if (!online.empty()) {
        std::set<int> both;
        std::set_intersection(allowed.begin(), allowed.end(), online.begin(), online.end(),
                              std::inserter(both, both.begin()));
        allowed = both.empty() ? online : both;
    }
    processors.online = std::max<int>(1, int(std::max(online.size(), allowed.size())));
    processors.usable = std::max<int>(1, int(allowed.size()));
    if (const int quota = quotaProcessors(root); quota > 0) {
        processors.usable = std::min(processors.usable, quota);
    }
    processors.physicalCores =
        std::clamp(allowed.empty() ? 1 : coresAmong(allowed, root), 1, processors.usable);
    processors.runnable = runnableBesidesCaller(root);
    return processors;
}

namespace ComputeThreads {

namespace {

qint64 threadsTheModelAllows(qint64 modelWeightBytes, qint64 bytesPerThread) {
    return std::max<qint64>(1, std::max<qint64>(0, modelWeightBytes) / std::max<qint64>(1, bytesPerThread));
}

} // namespace

int count(const Processors& processors, qint64 modelWeightBytes, qint64 bytesPerThread) {
    const int usable = std::max(1, processors.usable);
    const int online = std::max(usable, processors.online);
    int threads = std::min({8, std::max(1, usable - 2), std::max(1, processors.physicalCores)});
    // The load spreads over the machine; this process gets the share that falls on its processors.
    const double busy = std::max(0.0, processors.runnable) * double(usable) / double(online);
    threads = std::min(threads, std::max(1, int(std::floor(double(usable) - busy))));
    threads = int(std::min<qint64>(threads, threadsTheModelAllows(modelWeightBytes, bytesPerThread)));
    return std::max(1, threads);
}

int forModel(qint64 modelWeightBytes, qint64 bytesPerThread) {
    // A model too small to share out runs on one thread whatever the machine does; reading the
    // machine would cost more than a whole generation step of such a model.
    if (threadsTheModelAllows(modelWeightBytes, bytesPerThread) == 1) {
        return 1;
    }
    return count(readProcessors(), modelWeightBytes, bytesPerThread);
}

} // namespace ComputeThreads
