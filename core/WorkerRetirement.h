#pragma once
// How a page lets go of its background worker when it is destroyed: the current request is
// abandoned (nothing of it reaches any page), and a worker that is still inside a query is
// not destroyed under it but deletes itself once the query has ended. Until then it belongs
// to the application object, so it is waited for at exit at the latest. The page never blocks
// on a running query.

class DataToUiThreadClass;

namespace WorkerRetirement {
void retire(DataToUiThreadClass *worker);
}
