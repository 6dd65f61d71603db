#pragma once
// A share post of the work feed as the service sends it: four kinds of text,
// up to three pictures, comments, likes and an unread mark by its number.
#include <nlohmann/json.hpp>

#include <string>

inline nlohmann::json benchFeedPost(int n)
{
    static const char* const texts[] = {
        "今天下午的客户演示很顺利，感谢 @李娜 的现场支持！",
        "测试环境已经部署到 2.8.0-rc1，回归用例请按照清单执行，有问题随时在群里反馈。周五之前需要给出测试结论。",
        "收到",
        "分享一篇关于移动端性能优化的文章 https://blog.qinghe.example/perf",
    };
    nlohmann::json pictures = nlohmann::json::array();
    for (int i = 0; i < n % 4; ++i)
        pictures.push_back("http://127.0.0.1:9/files/p" + std::to_string(n) + "-" + std::to_string(i));
    return { { "id", "p" + std::to_string(n) }, { "content", std::string(texts[n % 4]) + " #" + std::to_string(n) },
        { "createdAt", std::to_string(1772442000000LL - n * 60000LL) }, { "commentCount", std::to_string(n % 5) },
        { "likeCount", std::to_string(n % 3) }, { "attachments", pictures }, { "unread", n % 7 == 0 ? "1" : "0" },
        { "createdByIdInfo", { { "id", "1002" }, { "fullname", "李娜" }, { "avatar", "" } } } };
}
