/*
 * Hands out the same hook on each call of shared().
 */
#include "shell/CrmSubjectHook.h"

CrmSubjectHook& CrmSubjectHook::shared()
{
    static CrmSubjectHook hook;
    return hook;
}
