/*
 * Builds a made-up address book as JSON text: members first, then departments, then groups, in one
 * list. Each member's id is put into randomly drawn departments as the member is made, so the
 * departments can be written only afterwards. The generator has a fixed seed, so one build gives
 * the same text for the same size.
 */
#include "BenchDirectory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

namespace benchdirectory {

std::string nameOf(std::mt19937& random)
{
    static const char* const kSurnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙",
        "马", "朱", "胡", "郭", "何", "高", "林", "罗", "欧阳", "司马" };
    static const char* const kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
        "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "建", "国", "文", "辉", "力", "新" };
    std::string name = kSurnames[random() % std::size(kSurnames)];
    // A name takes three or four numbers from the caller's generator; drawing more or fewer
    // changes everything drawn later.
    for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n)
        name += kGiven[random() % std::size(kGiven)];
    return name;
}

std::string replyText(int users)
{
    using Json = nlohmann::json;
    static const char* const kTitles[] = { "工程师", "高级工程师", "产品经理", "销售代表", "会计", "行政专员",
        "设计师", "测试工程师", "部门经理", "总监" };
    static const char* const kPrefixes[] = { "130", "131", "135", "138", "139", "150", "158", "186", "189" };
    // 1,000 users give 40 departments and 10 groups; small organisations still get four and two.
    const int departments = std::max(4, users / 25);
    const int groups = std::max(2, users / 100);
    std::mt19937 random(7);
    Json items = Json::array();
    std::vector<Json> members(static_cast<std::size_t>(departments), Json::array());
    for (int i = 0; i < users; ++i) {
        const std::string id = "u" + std::to_string(i);
        // The drawn number has eight digits, 10000000 to 99999999, so each mobile has eleven with
        // its prefix.
        items.push_back({ { "id", id }, { "type", "1" }, { "status", i % 97 == 0 ? "0" : "1" },
            { "fullname", nameOf(random) },
            { "mobile", kPrefixes[random() % std::size(kPrefixes)] + std::to_string(10000000 + random() % 90000000) },
            { "email", id + "@example.com" }, { "jobTitle", kTitles[random() % std::size(kTitles)] },
            { "avatar", "https://img.example.com/avatar/" + id + ".png" }, { "roles", Json::array({ "4" }) } });
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
            members[random() % members.size()].push_back(id);
    }
    // The first four departments hang from the organisation, the rest from number d / 5: d4 under
    // d0, d23 under d4. A parent's number is always lower, so no cycle forms and parents come
    // first.
    for (int d = 0; d < departments; ++d)
        items.push_back({ { "id", "d" + std::to_string(d) }, { "type", "3" }, { "status", "1" },
            { "fullname", "部门" + std::to_string(d) },
            { "parentId", d < 4 ? std::string(kOrg) : "d" + std::to_string(d / 5) },
            { "userIds", members[static_cast<std::size_t>(d)] } });
    for (int g = 0; g < groups; ++g) {
        Json ids = Json::array({ kMe });
        // `users` must be at least 1, as it is the divisor. In group 2, n = 3 gives 377: u377 of
        // 1,000 users, u77 of 300.
        for (int n = 0; n < 19; ++n)
            ids.push_back("u" + std::to_string((g * 37 + n * 101) % users));
        items.push_back({ { "id", "g" + std::to_string(g) }, { "type", "4" }, { "status", "1" },
            { "fullname", "讨论组" + std::to_string(g) }, { "userIds", ids } });
    }
    return Json { { "status", "0" }, { "data", { { "items", items }, { "updatedAt", "v1" } } } }.dump();
}

} // namespace benchdirectory
