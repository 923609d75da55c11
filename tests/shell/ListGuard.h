#pragma once
// Frees an item ID list when the test leaves the scope, whatever assertion
// ended it.

#include "shell/ItemID.h"

struct TListGuard
{
    PItemIDList p;
    explicit TListGuard(PItemIDList list = nullptr) : p(list) {}
    ~TListGuard() { FreeItemID(p); }
    TListGuard(const TListGuard &) = delete;
    TListGuard &operator=(const TListGuard &) = delete;
};
