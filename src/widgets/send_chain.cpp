#include "widgets/send_chain.h"

SendPayload SendPayload::of(const ManifestBuildResult& built)
{
    return SendPayload{built.playlist.toJson(), built.files, built.playlist.version()};
}

SendPayload SendPayload::of(const BundleBuildResult& built)
{
    return SendPayload{built.manifest, built.files, built.version};
}
