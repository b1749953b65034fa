// A freshly loaded extension, before the host has set anything up: its
// identifier is 0 and it has no store reference yet. Run in a process of its
// own, with no resource file open.
#include "extension_fixture.h"
#include "host/sample_store.h"

namespace {

TEST(FreshLoad, IdentifierIsZeroAndTheStoreIsFetchedUntilTheHostGivesOne) {
  FakeHost host;
  ASSERT_EQ(SampleStore, nullptr);

  // Before any selector 0 the resource bracket carries identifier 0; with no
  // resource file open, the name reads as the empty string.
  unsigned char name[256];
  std::memset(name, 0xEE, sizeof name);
  GetFunctionNameParams nameParams{nullptr, name};
  EXPECT_EQ(Main1(kSelGetFunctionName, &nameParams, host.table()), 0);
  ASSERT_EQ(host.Names(), (std::vector<std::string>{"HostBeginResources", "HostEndResources"}));
  EXPECT_EQ(host.calls[0].Int(0), 0);
  EXPECT_EQ(host.calls[1].Int(0), 0);
  EXPECT_EQ(name[0], 0);

  // While the host answers null, each store operation asks again and passes
  // the null on; once it answers, the reference is kept.
  host.calls.clear();
  host.HostGetDataStore = [](SInt16) -> VXStoreRef { return nullptr; };
  host.HostGetLastBlock = [](VXStoreRef) -> SInt16 { return 0; };
  StoreLastBlock();
  StoreLastBlock();
  host.HostGetDataStore = [](SInt16) { return kFakeStore; };
  host.HostGetLastBlock = nullptr;
  StoreLastBlock();
  StoreBlockLength(0);
  EXPECT_EQ(host.Names(),
            (std::vector<std::string>{"HostGetDataStore", "HostGetLastBlock", "HostGetDataStore", "HostGetLastBlock",
                                      "HostGetDataStore", "HostGetLastBlock", "HostGetBlockLength"}));
  for (const RecordedCall& call : host.CallsTo("HostGetDataStore")) EXPECT_EQ(call.Int(0), 1);
  std::vector<const void*> stores;
  for (const RecordedCall& call : host.calls)
    if (call.name != "HostGetDataStore") stores.push_back(call.Ptr(0));
  EXPECT_EQ(stores, (std::vector<const void*>{nullptr, nullptr, kFakeStore, kFakeStore}));

  // Another table later: the kept reference goes on being used.
  FakeHost second(1);
  Main1(kSelHook3, nullptr, second.table());
  StoreLastBlock();
  EXPECT_EQ(second.Names(), std::vector<std::string>{"HostGetLastBlock"});
  EXPECT_EQ(SampleStore, kFakeStore);
}

}  // namespace
