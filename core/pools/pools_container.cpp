/*
 * Reads a container's JSON into pool entries and checks each one as it is read, so that names can
 * serve as map keys and counts stay within range when the pools are built.
 */
#include "core/pools/pools_container.h"

#include "core/helpers/enum_json.h"
#include "engine/assets/json_reader.h"

#include <string>

namespace fletch {
namespace {
constexpr auto kPoolTypeNames = EnumJsonNames<PoolType>();
}  // namespace

void PoolsContainer::Load(const engine::JsonReader& r) {
    PoolControllerType = r.Enum<PoolType>("PoolControllerType", kPoolTypeNames, PoolControllerType);
    // Loading again replaces the entries. The duplicate check below also relies on this, as it
    // needs Datas to hold exactly the i entries read so far.
    Datas.clear();
    const std::vector<engine::JsonReader> datas = r.OptionalList("Datas");
    for (size_t i = 0; i < datas.size(); ++i) {
        const engine::JsonReader& d = datas[i];
        PoolsContainerData data;
        data.PoolName = d.String("PoolName");
        if (data.PoolName.empty()) d.Fail("PoolName", "must not be empty");
        // With the names A, B, A, the entry at i = 2 matches j = 0, and the message points to
        // Datas[0].
        for (size_t j = 0; j < i; ++j) {
            if (Datas[j].PoolName == data.PoolName) {
                d.Fail("PoolName", "\"" + data.PoolName + "\" is already the name of Datas[" +
                                       std::to_string(j) + "]");
            }
        }
        data.InitCount = d.Int("InitCount", data.InitCount);
        // Both ends are allowed: 0 and 1000 pass, -1 and 1001 fail.
        if (data.InitCount < 0 || data.InitCount > PoolsContainerData::kMaxInitCount) {
            d.Fail("InitCount", "must be between 0 and " +
                                    std::to_string(PoolsContainerData::kMaxInitCount) +
                                    " instances");
        }
        data.Template = d.String("Template");
        if (data.Template.empty()) d.Fail("Template", "must name a template");
        Datas.push_back(std::move(data));
    }
}

std::string PoolsContainer::GetTitleType() const {
    return "Type: " + std::string(EnumExtensions::Name(PoolControllerType));
}

}  // namespace fletch
