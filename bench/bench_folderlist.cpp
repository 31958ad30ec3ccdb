// Listing a folder for the browsing list, against a bare readdir of the same folder.
// Folders of 10 000 and 100 000 entries (half of them pictures) are made under /tmp once per
// run. Prints the median of each and the ratio of the list builder to the bare listing.
#include "platform/ShellNamespaceMounts.h"
#include "viewer/folderlist/uQuellShellCtrls.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// The folder name carries the entry count and the process id, so separate runs do not share a
// folder. A folder that already exists is returned as it is, without being filled again.
QString MakeFolder(int entries)
{
    const QString path = QDir::tempPath() + QString("/ostra-bench-folder-%1-%2").arg(entries).arg(getpid());
    if (QDir(path).exists()) return path + "/";
    QDir().mkpath(path);
    const QByteArray base = QFile::encodeName(path);
    // Four of the eight extensions are pictures, and i % 8 cycles through them, so half the
    // entries are pictures.
    static const char *kExt[] = {".jpg", ".txt", ".png", ".dat", ".JPG", ".doc", ".gif", ".xml"};
    for (int i = 0; i < entries; ++i) {
        // 7919 shares no factor with 10000 or 100000, so i * 7919 % entries visits every number
        // below entries once, in scrambled order. With 10000 entries, i = 1 gives 7919 and i = 2
        // gives 5838. The largest product, 99999 * 7919, still fits in an int.
        const std::string name = base.toStdString() + "/Photo_" + std::to_string(i * 7919 % entries) +
                                 kExt[i % 8];
        // O_CREAT makes an empty file. A failed open is skipped, which leaves that entry out of
        // the folder.
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
    }
    return path + "/";
}

const QString &Folder(int entries)
{
    // Each count is built once per process. The returned reference stays valid because std::map
    // nodes do not move when other entries are added.
    static std::map<int, QString> folders;
    auto it = folders.find(entries);
    if (it == folders.end()) it = folders.emplace(entries, MakeFolder(entries)).first;
    return it->second;
}

void BM_BareReaddir(benchmark::State &state)
{
    const QByteArray folder = QFile::encodeName(Folder(int(state.range(0))));
    for (auto _ : state) {
        DIR *dir = opendir(folder.constData());
        size_t n = 0;
        while (dirent *e = readdir(dir)) n += e->d_name[0] != 0;
        closedir(dir);
        benchmark::DoNotOptimize(n);
    }
}

void BuildFileListBranch(benchmark::State &state, bool network)
{
    const QString folder = Folder(int(state.range(0)));
    // The probe is replaced so that BuildFileList takes the network or the local branch whatever
    // the real file system is. It is reset afterwards so that later benchmarks get the default.
    ostra::shell::SetNetworkFileSystemProbe([network](const QString &) { return network; });
    ostra::TNullFolderWatch watch;
    size_t count = 0;
    for (auto _ : state) {
        ostra::TMyQuellShellList shellList; // a fresh list enumerates every time
        shellList.SetObjectTypes(ostra::otNonFolders | ostra::otHidden);
        QStringList list;
        list = ostra::BuildFileList(folder, shellList, watch);
        count = size_t(list.size());
    }
    ostra::shell::SetNetworkFileSystemProbe({});
    // The counter reports the list length from the last iteration.
    state.counters["pictures"] = double(count);
}

void BM_BuildFileList_Local(benchmark::State &state) { BuildFileListBranch(state, false); }
void BM_BuildFileList_Network(benchmark::State &state) { BuildFileListBranch(state, true); }

// Seven repetitions produce the median aggregate that MedianReporter records.
BENCHMARK(BM_BareReaddir)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_BuildFileList_Local)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_BuildFileList_Network)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7);

// Keeps the medians so that the ratios can be printed after the run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;    // "name/arg" -> real ms
    std::map<std::string, double> cpuMedians; // "name/arg" -> CPU ms
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.aggregate_name == "median") {
                // Keys look like "BM_BareReaddir/10000", which is what main builds from name plus
                // arg.
                const std::string key = run.run_name.function_name + "/" + run.run_name.args;
                medians[key] = run.GetAdjustedRealTime();
                cpuMedians[key] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int n : {10000, 100000}) {
        const std::string arg = "/" + std::to_string(n);
        // operator[] yields 0 for a benchmark that did not run, and the check below then skips its
        // line.
        const double bare = reporter.medians["BM_BareReaddir" + arg];
        const double bareCpu = reporter.cpuMedians["BM_BareReaddir" + arg];
        for (const char *name : {"BM_BuildFileList_Local", "BM_BuildFileList_Network"}) {
            const double t = reporter.medians[name + arg];
            const double cpu = reporter.cpuMedians[name + arg];
            if (bare > 0 && t > 0 && bareCpu > 0)
                std::printf("%s%s: median %.2f ms, bare readdir %.2f ms, ratio %.2f "
                            "(CPU time %.2f / %.2f ms, ratio %.2f)\n",
                            name, arg.c_str(), t, bare, t / bare, cpu, bareCpu, cpu / bareCpu);
        }
        // The folder is removed after its ratios are printed, so the next run builds a new one.
        QDir(Folder(n)).removeRecursively();
    }
    benchmark::Shutdown();
    return 0;
}
