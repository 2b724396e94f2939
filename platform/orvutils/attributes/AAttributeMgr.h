#pragma once
// The attribute manager's implementation (used inside this directory and by
// its tests; everyone else goes through IAttributeMgr).

#include "platform/orvutils/ACounted.h"
#include "platform/orvutils/attributes/AAttributeLoader.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"

#include <cstddef>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class AAttributeMgr final : public ACounted<IAttributeMgr> {
 public:
  AAttributeMgr();

  void Load(const AOrvString& root, bool debug, const ASundraAttribLoadPolicy* policy,
            CFStringRef folderKey) override;
  void LoadFile(const AOrvString& path, const ASundraAttribLoadPolicy* policy) override;
  void LoadBuffer(const AOrvString& name, const void* data, std::size_t size,
                  const ASundraAttribLoadPolicy* policy) override;

  const AAttribute* GetRootAttribute() const noexcept override { return fRoot.get(); }
  const AAttribute* GetAttribute(const AAttributePath& path) const override;
  const AAttribute* GetAttributeNoThrow(const AAttributePath& path) const noexcept override;

  void SetKeyword(const AOrvString& keyword, const AOrvString& value) const override;
  bool GetKeyword(const AOrvString& keyword, AOrvString& value) const override;
  void SetSpecialLocation(const AOrvString& prefix, const AOrvString& folder) const override;
  void ResolveString(AOrvString& text) const override;

  AOrvString GetFirstFileForThisAttribute(const AAttribute& node) const override;
  std::vector<AOrvString> GetLoadedFiles() const override;

  // The file name of a node's file index.
  AOrvString FileName(std::uint32_t index) const;

  // The most nodes one model file may hold (AAttributeLoader::kMaxNodes
  // unless set; tests set a small one).
  void SetNodeLimit(std::size_t limit) noexcept { fNodeLimit = limit; }

 private:
  ~AAttributeMgr() override;

  // Reads one file into the tree; a malformed file throws and adds nothing.
  void LoadOne(const std::string& name, const char* data, std::size_t size,
               const ASundraAttribLoadPolicy* policy, bool debug);
  void ReadAndLoad(const std::string& path, const ASundraAttribLoadPolicy* policy, bool debug);

  std::size_t fNodeLimit = AAttributeLoader::kMaxNodes;
  std::unique_ptr<AAttribute> fRoot;
  std::vector<AOrvString> fFiles;

  mutable std::mutex fKeywordLock;
  mutable std::map<std::string, std::string> fKeywords;
  mutable std::vector<std::pair<std::string, std::string>> fLocations;
};

}  // namespace com_orv_cups_tessel1_util_1_0
