/*
 * Tallies results by status; the in-place total adds up four such tallies, each a full pass over
 * the list.
 */
#include "upgrade/FormResult.h"

#include <algorithm>

std::size_t CountOf(const std::vector<FormResult>& results, FormStatus status)
{
    return static_cast<std::size_t>(std::count_if(results.begin(), results.end(),
                                                  [status](const FormResult& result) { return result.status == status; }));
}

std::size_t InPlaceCount(const std::vector<FormResult>& results)
{
    // A form has one status, so none is counted twice: Installed, Current, Failed gives 2.
    return CountOf(results, FormStatus::Installed) + CountOf(results, FormStatus::Current) +
           CountOf(results, FormStatus::Restored) + CountOf(results, FormStatus::Removed);
}
