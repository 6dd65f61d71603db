#pragma once
#include "SDK/NetClient/ApiTypes.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// What a request's completion (and progress) delivered, for the checks.
struct ApiOutcome {
    int calls = 0;
    Json data;
    std::optional<std::string> message;
    std::optional<std::string> status;
    std::vector<float> progress;

    ApiCompletion completion()
    {
        return [this](const Json& d, const std::optional<std::string>& m, const std::optional<std::string>& s) {
            ++calls;
            data = d;
            message = m;
            status = s;
        };
    }
    // The form of a caller that keeps the data: it moves it out.
    ApiReplyCompletion ownedCompletion()
    {
        return [this](Json&& d, const std::optional<std::string>& m, const std::optional<std::string>& s) {
            ++calls;
            data = std::move(d);
            message = m;
            status = s;
        };
    }
    ApiProgress progressBlock()
    {
        return [this](float fraction, float) { progress.push_back(fraction); };
    }
};
