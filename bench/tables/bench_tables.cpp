// Tables database throughput: loading and saving a 5 MB data file (50 tables of 1,000
// records), typed reads by handle and text queries through the manager.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "BenchGoal.h"
#include "TablesLib/TablesDB/TablesDBAPI.h"
#include "platform/fs.h"
#include "tables/TablesManager.h"

namespace {

constexpr int kTables = 50;
constexpr int kRecords = 1000;

// A section line such as [Table100]; followed by 39 underscores.
std::string header(const std::string& name) { return "[" + name + "];" + std::string(39, '_') + "\r\n"; }

// Starting at 100 keeps every name at three digits, Table100 to Table149.
std::string tableName(int t) { return "Table" + std::to_string(100 + t); }

// The same text goes into the structure file and the data file. The order of the columns is the
// order of the fields in each record line below.
std::string columnsOf() {
    return "Group=Simulation\r\n"
           "Column0Prop=Name,string,none,1,0,?\r\n"
           "Column1Prop=Id,int,0,1,0,?\r\n"
           "Column2Prop=X,float,0,1,0,?\r\n"
           "Column3Prop=Y,float,0,1,0,?\r\n"
           "Column4Prop=Active,bool,1,1,0,?\r\n"
           "Column5Prop=Description,string,none,1,0,?\r\n"
           "Key=0|\r\n";
}

struct Files {
    std::string dir, structure, data, out;
    int64_t dataBytes = 0;
};

// The files are written once per process, in a folder of their own.
const Files& files() {
    // The lambda runs on the first call only, and later calls return the same paths and size.
    static Files f = [] {
        Files r;
        r.dir = (std::filesystem::temp_directory_path() / ("vexa_bench_tables_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(r.dir);
        r.structure = r.dir + "/TablesStruct.ini";
        r.data = r.dir + "/Simulation.ini";
        r.out = r.dir + "/out.ini";
        std::string s = header("Tables");
        // The list of tables, with lines such as Table07=Table107. The data file starts as a copy
        // of it, so both files open with the same list.
        for (int t = 0; t < kTables; ++t) s += "Table" + std::string(t < 10 ? "0" : "") + std::to_string(t) + "=" + tableName(t) + "\r\n";
        std::string d = s;
        for (int t = 0; t < kTables; ++t) {
            s += header(tableName(t)) + columnsOf();
            d += header(tableName(t)) + columnsOf();
            for (int i = 0; i < kRecords; ++i) {
                // Record 3 of table 7 becomes Record03=Object_7_3|3|37.500000|-3.25|1| and then
                // the description. Only numbers below 10 are padded, so the keys run from Record00
                // to Record999.
                d += "Record" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=Object_" + std::to_string(t) +
                     "_" + std::to_string(i) + "|" + std::to_string(i) + "|" + std::to_string(i * 12.5) + "|-" +
                     std::to_string(i) + ".25|" + (i % 2 ? "1" : "0") +
                     "|Hangar, tower or runway object of the sample theatre " + std::to_string(i) + "\r\n";
            }
        }
        plat::fs::writeFileAtomic(r.structure, s);
        plat::fs::writeFileAtomic(r.data, d);
        r.dataBytes = int64_t(d.size());
        return r;
    }();
    // Every run would otherwise leave its 11 MB folder behind.
    static const struct Cleanup {
        // Holds its own copy of the folder's name and removes the folder when the process exits
        // normally.
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{f.dir};
    return f;
}

TablesManager& manager() {
    // files() completes its statics while this one is still being built, so at exit the manager is
    // destroyed before the folder is removed.
    static std::unique_ptr<TablesManager> tm = [] {
        auto m = std::make_unique<TablesManager>(files().structure);
        m->loadData(files().data);
        return m;
    }();
    return *tm;
}

void BM_LoadData(benchmark::State& state) {
    TablesDBAPI& api = manager().library();
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        // Each load starts from a released group instead of adding to the last one, and the
        // release is timed with it. The last iteration leaves the data loaded, which the
        // benchmarks sharing this manager rely on.
        api.releaseGroup("Simulation");
        benchmark::DoNotOptimize(api.loadData(files().data.c_str()));
    }
    // Processor time, not wall time, so waiting for the disk does not lower the rate. At 200 MB/s
    // a 5 MB file takes 25 ms. If the clock has not moved, the rate is given as 0 rather than
    // divided by zero.
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.SetBytesProcessed(state.iterations() * files().dataBytes);
    const double mb = double(state.iterations()) * double(files().dataBytes) / 1e6;
    BenchGoals(state).atLeast("MB_per_s", seconds > 0 ? mb / seconds : 0, 200, "MB/s");
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
    TablesDBAPI& api = manager().library();
    // Saved to a path of its own, so the input that BM_LoadData reads stays as generated.
    for (auto _ : state) benchmark::DoNotOptimize(api.saveFile(files().out.c_str(), "Simulation"));
    // Counts the size of the generated input, not that of the file written.
    state.SetBytesProcessed(state.iterations() * files().dataBytes);
    // The processor's share; the writes themselves go to the disk.
    BenchGoals(state).timeAtMost(25, "ms");
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

// Opens a table with its columns added in the order of the file, so column 0 is Name, 1 is Id and
// 2 is X in the calls below. The columns are added before the records are loaded. The caller
// closes the handle.
int32_t openLoaded(const std::string& table) {
    TablesManager& tm = manager();
    int32_t h = tm.openTable(table);
    for (const char* c : {"Name", "Id", "X", "Y", "Active", "Description"}) tm.addColumn(h, c);
    tm.loadRecords(h);
    return h;
}

void BM_TypedReadsByHandle(benchmark::State& state) {
    TablesManager& tm = manager();
    int32_t h = openLoaded(tableName(7));
    constexpr int kReads = 1000000;
    for (auto _ : state) {
        int64_t sum = 0;
        int32_t v = 0;
        float f = 0.0f;
        // Each pass makes two reads, hence the step of 2: 500,000 passes for a million reads. As i
        // is even, r takes only the even records, 0 to 998, over and over.
        for (int i = 0; i < kReads; i += 2) {
            int32_t r = i % kRecords;
            tm.getLong(h, 1, r, v);
            tm.getFloat(h, 2, r, f);
            // Both values go into the sum, so neither read can be dropped as unused.
            sum += v + int32_t(f);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Shown as the time of one read.
    state.counters["per_read"] =
        benchmark::Counter(double(kReads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    tm.closeHandle(h);
    // About 17 ns a read by handle.
    BenchGoals(state).timeAtMost(26, "ms");
}
BENCHMARK(BM_TypedReadsByHandle)->Unit(benchmark::kMillisecond);

void BM_StringQueries(benchmark::State& state) {
    TablesManager& tm = manager();
    int32_t h = openLoaded(tableName(11));
    // One query for each record of the table. The names in it are Object_11_0 to Object_11_999,
    // built from the index 11 and not from Table111; the queries spell them with a small o.
    constexpr int kQueries = 1000;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            // The result is a handle of its own. It is closed within the pass, or a thousand would
            // pile up in each iteration.
            int32_t v = tm.findRecordString(h, 0, "object_11_" + std::to_string(q));
            benchmark::DoNotOptimize(tm.recordCount(v));
            tm.closeHandle(v);
        }
    }
    // Inverted like per_read: the goal of 28 ms an iteration allows 28 us a query.
    state.counters["per_query"] = benchmark::Counter(
        double(kQueries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    tm.closeHandle(h);
    // About 19 us a query by text.
    BenchGoals(state).timeAtMost(28, "ms");
}
BENCHMARK(BM_StringQueries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
