// Coder contexts: members frozen and melted in several contexts at once, interleaved and on
// threads, give what one context gives alone; members coded into and out of memory; a worker's
// meter that prints nothing; failures thrown to the context's owner.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "engine/coder_context.h"
#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;
using Frozen = enginetest::FreezeResult;
using Melted = enginetest::DecodeResult;

// Freezes input from memory into memory in the given context, as a worker does.
Frozen freezeInMemory(CoderContext& coder, const Bytes& input) {
    Bytes source = input, packed;
    platform::Stream in, out;
    in.attachMemory(source);
    out.attachMemory(packed);
    coder.EngineIo = EngineIoRecord{};
    coder.EngineIo.input = &in;
    coder.EngineIo.output = &out;
    coder.EngineIo.remaining = static_cast<int64_t>(input.size());
    freezeMember(coder);
    EXPECT_TRUE(out.flush());
    return {packed, coder.EngineIo.crc, coder.EngineIo.packedSize, coder.EngineIo.frozenSize};
}

Melted meltInMemory(CoderContext& coder, const Bytes& packed, uint32_t originalSize) {
    Bytes source = packed, output;
    platform::Stream in, out;
    in.attachMemory(source);
    out.attachMemory(output);
    coder.EngineIo = EngineIoRecord{};
    coder.EngineIo.input = &in;
    coder.EngineIo.output = &out;
    coder.EngineIo.remaining = originalSize;
    coder.EngineIo.packedLimit = static_cast<uint32_t>(packed.size());
    meltMember(coder);
    EXPECT_TRUE(out.flush());
    return {output, coder.EngineIo.crc, coder.EngineIo.remaining};
}

// A worker's context: on the heap, silent, failing by throwing.
std::unique_ptr<CoderContext> workerContext() {
    auto coder = std::make_unique<CoderContext>();
    coder->markWriter = nullptr;
    coder->onFailure = throwCoderFailure;
    return coder;
}

// Members of the sizes where the carried bytes matter (below 119 bytes) and longer ones.
std::vector<Bytes> someMembers(uint32_t seed) {
    std::vector<Bytes> members;
    for (std::size_t size : {70u, 3u, 200u, 0u, 61u, 5000u, 118u, 119u, 40u, 9000u, 100u})
        members.push_back(seed % 2 ? enginetest::textLike(size, seed + static_cast<uint32_t>(size))
                                   : enginetest::repeatedBlock(13, size, seed + static_cast<uint32_t>(size)));
    return members;
}

class CoderContexts : public enginetest::EngineTest {};

// Each context carries its own twins from member to member; freezing in one never disturbs
// another, in whatever order the calls come.
TEST_F(CoderContexts, InterleavedContextsCarryTheirOwnBytes) {
    const std::vector<Bytes> first = someMembers(1), second = someMembers(2);
    auto a = workerContext(), b = workerContext();
    reference::CoderState stateA, stateB;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const Frozen frozenA = freezeInMemory(*a, first[i]);
        const Frozen frozenB = freezeInMemory(*b, second[i]);
        EXPECT_EQ(frozenA.packed, reference::freeze(stateA, first[i]).packed) << "first, member " << i;
        EXPECT_EQ(frozenB.packed, reference::freeze(stateB, second[i]).packed) << "second, member " << i;
        EXPECT_EQ(frozenA.packedSize, frozenA.packed.size());
        EXPECT_EQ(frozenA.crc, reference::crc16(first[i]));
    }
    const CarriedBytes carriedA = carriedBytes(a->SlidingWindow);
    EXPECT_TRUE(std::equal(carriedA.begin(), carriedA.end(), std::begin(stateA.twins)));
}

// A later member frozen from the carried bytes that the earlier ones left, in a context of its
// own, is the member one context freezing them all in order would make.
TEST_F(CoderContexts, AMemberFrozenFromItsCarriedBytesElsewhereIsTheSame) {
    const std::vector<Bytes> members = someMembers(3);
    auto inOrder = workerContext(), elsewhere = workerContext();
    for (const Bytes& member : members) {
        const CarriedBytes carried = carriedBytes(inOrder->SlidingWindow);
        const Frozen expected = freezeInMemory(*inOrder, member);
        setCarriedBytes(elsewhere->SlidingWindow, carried);
        EXPECT_EQ(freezeInMemory(*elsewhere, member).packed, expected.packed) << member.size();
        EXPECT_EQ(carriedBytes(elsewhere->SlidingWindow), carriedBytes(inOrder->SlidingWindow)) << member.size();
    }
}

TEST_F(CoderContexts, ThreadsFreezeAndMeltAtOnce) {
    constexpr int workers = 4;
    std::vector<std::vector<Bytes>> members;
    std::vector<std::vector<reference::Frozen>> expected(workers);
    for (int w = 0; w < workers; ++w) {
        members.push_back(someMembers(10 + w));
        members[w].push_back(enginetest::textLike(300000, 20 + w));  // through many rebuilds
        reference::CoderState state;
        for (const Bytes& member : members[w]) expected[w].push_back(reference::freeze(state, member));
    }
    std::vector<std::vector<Frozen>> frozen(workers);
    std::vector<std::vector<Melted>> melted(workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            auto coder = workerContext();
            for (const Bytes& member : members[w]) {
                frozen[w].push_back(freezeInMemory(*coder, member));
                melted[w].push_back(meltInMemory(*coder, frozen[w].back().packed, static_cast<uint32_t>(member.size())));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int w = 0; w < workers; ++w) {
        for (std::size_t i = 0; i < members[w].size(); ++i) {
            EXPECT_EQ(frozen[w][i].packed, expected[w][i].packed) << "worker " << w << ", member " << i;
            EXPECT_EQ(melted[w][i].output, members[w][i]) << "worker " << w << ", member " << i;
            EXPECT_EQ(melted[w][i].crc, expected[w][i].crc) << "worker " << w << ", member " << i;
            EXPECT_EQ(melted[w][i].remaining, 0) << "worker " << w << ", member " << i;
        }
    }
    EXPECT_TRUE(enginetest::capturedMarks.empty());
}

// Into and out of memory the bytes are those of files: the same packed data as through scratch
// files, and a stored member copied with its CRC and cut to its packed size.
TEST_F(CoderContexts, MembersInMemoryAreTheMembersInFiles) {
    const Bytes input = enginetest::textLike(20000, 5);
    const enginetest::FreezeResult throughFiles = enginetest::freezeBytes(input);
    setCarriedBytes(testCoder().SlidingWindow, {});
    const Frozen inMemory = freezeInMemory(testCoder(), input);
    EXPECT_EQ(inMemory.packed, throughFiles.packed);
    EXPECT_EQ(inMemory.crc, throughFiles.crc);
    const Melted back = meltInMemory(testCoder(), inMemory.packed, static_cast<uint32_t>(input.size()));
    EXPECT_EQ(back.output, input);
    EXPECT_EQ(back.crc, throughFiles.crc);

    Bytes archive = enginetest::randomBytes(9000, 6), target = enginetest::randomBytes(12000, 7);
    platform::Stream in, out;
    in.attachMemory(archive);
    out.attachMemory(target);
    ASSERT_TRUE(in.seek(100));
    ASSERT_TRUE(out.write("HEAD", 4));
    testCoder().EngineIo.input = &in;
    testCoder().EngineIo.output = &out;
    testCoder().EngineIo.remaining = 5000;
    testCoder().EngineIo.packedLimit = 5000;
    testCoder().EngineIo.crc = 0;
    testCoder().ProgressMeter = {0, neverMark, 0};
    copyStoredMember(testCoder());
    const Bytes stored(archive.begin() + 100, archive.begin() + 5100);
    EXPECT_EQ(testCoder().EngineIo.remaining, 0);
    EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(stored));
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 2u);
    EXPECT_EQ(in.tell(), 5100);
    ASSERT_TRUE(out.flush());
    Bytes expected = {'H', 'E', 'A', 'D'};
    expected.insert(expected.end(), stored.begin(), stored.end());
    EXPECT_EQ(target, expected) << "the copy cuts what lay beyond it";
}

// The main thread's bar is not touched by a worker's ticks, which still count.
TEST_F(CoderContexts, AWorkerCountsItsTicksAndPrintsNothing) {
    auto worker = workerContext();
    worker->ProgressMeter = {0, 0, 3};
    testCoder().ProgressMeter = {0, 0, 3};
    const Bytes input = enginetest::randomBytes(10000, 8);
    freezeInMemory(*worker, input);
    EXPECT_EQ(worker->ProgressMeter.blocksDone, 3u);
    EXPECT_TRUE(enginetest::capturedMarks.empty());
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
    freezeInMemory(testCoder(), input);
    EXPECT_EQ(enginetest::capturedMarks, std::string(3, ProgressMark));
}

// A worker's failure comes back to its owner as CoderFailure with the fatal error's number,
// and the context freezes the next member as if nothing had happened.
TEST_F(CoderContexts, FailuresAreThrownToTheOwnerOfTheContext) {
    auto coder = workerContext();
    const Bytes next = enginetest::textLike(3000, 9);
    reference::CoderState state;
    const Bytes expected = reference::freeze(state, next).packed;
    auto failureOf = [&](auto body) {
        try {
            body();
        } catch (const CoderFailure& failure) {
            return failure.fatalErrorNumber;
        }
        return 0;
    };

    const std::filesystem::path directory = enginetest::scratchPath("not-a-file");
    std::filesystem::create_directories(directory);
    EXPECT_EQ(failureOf([&] {
                  platform::Stream unreadable;
                  Bytes packed;
                  platform::Stream out;
                  out.attachMemory(packed);
                  unreadable.attach(::open(directory.c_str(), O_RDONLY));
                  coder->EngineIo = EngineIoRecord{};
                  coder->EngineIo.input = &unreadable;
                  coder->EngineIo.output = &out;
                  coder->EngineIo.remaining = 10;
                  freezeMember(*coder);
              }),
              errCannotRead);
    EXPECT_EQ(failureOf([&] {
                  Bytes source = enginetest::randomBytes(20000, 10);
                  platform::Stream in, full;
                  in.attachMemory(source);
                  full.attach(::open("/dev/full", O_WRONLY));
                  coder->EngineIo = EngineIoRecord{};
                  coder->EngineIo.input = &in;
                  coder->EngineIo.output = &full;
                  coder->EngineIo.remaining = 20000;
                  freezeMember(*coder);
              }),
              errCannotWrite);
    setCarriedBytes(coder->SlidingWindow, {});
    EXPECT_EQ(freezeInMemory(*coder, next).packed, expected) << "after the failures";

    const RootTableSource plenty = requestRootTable;
    requestRootTable = [] { return static_cast<uint16_t*>(nullptr); };
    releaseDictionary(coder->Dictionary);
    EXPECT_EQ(failureOf([&] { freezeInMemory(*coder, next); }), errOutOfMemory);
    requestRootTable = plenty;
}

}  // namespace
