/*
 * Builds the listings of simulated APFS volumes and container whole disks by appending lines group
 * by group, so lines follow the written order rather than kKeyOrder. A volume is always described
 * unmounted; World::mount and World::unmount later change its lines with set(). In describe_volume
 * an empty role marks a system volume and a non-empty snapshot_uuid marks a snapshot, and these
 * two flags choose most values. read_only_when_mounted reads back the "APFS Snapshot" line that
 * only snapshot listings carry.
 */
#include "volume_listing.h"

namespace vxsim {

namespace {

// The same text serves as "Disk Size" for both listings and as "Container Total Space" for a
// volume.
const char* disk_size(bool internal) {
    return internal ? "500.1 GB (500068036608 Bytes) (exactly 976695384 512-Byte-Units)"
                    : "1.0 TB (1000204886016 Bytes) (exactly 1953525168 512-Byte-Units)";
}

// Shared by both listings; the break after "Solid State" makes the APFS header that follows start
// its own group.
void add_location(Listing& l, bool internal) {
    l.add("Device Location", internal ? "Internal" : "External");
    l.add("Removable Media", internal ? "Fixed" : "Removable");
    l.add_break();
    l.add("Solid State", internal ? "Yes" : "Info not available");
    l.add_break();
}

}  // namespace

Listing describe_volume(const VolumeDescription& v) {
    const bool system = v.role.empty();
    const bool snapshot = !v.snapshot_uuid.empty();
    const char* size = disk_size(v.internal);
    const char* free_space =
        v.internal ? "212.6 GB (212583940096 Bytes) (exactly 415203008 512-Byte-Units)"
                   : "731.9 GB (731922202624 Bytes) (exactly 1429535552 512-Byte-Units)";

    Listing l;
    l.add("Device Identifier", v.devid);
    l.add("Device Node", "/dev/" + v.devid);
    l.add("Whole", "No");
    l.add("Part of Whole", v.container);
    l.add_break();
    l.add("Volume Name", v.name);
    l.add("Mounted", "No");
    l.add_break();
    l.add("Partition Type", "APFS Volume");
    l.add("File System Personality", "APFS");
    l.add("Type (Bundle)", "apfs");
    l.add("Name (User Visible)", "APFS");
    l.add("Owners", system ? "Enabled" : "Disabled");
    l.add_break();
    // Only a system volume that is not a snapshot says Yes.
    l.add("OS Can Be Installed", system && !snapshot ? "Yes" : "No");
    // These two lines appear only when set, between "OS Can Be Installed" and "Media Type".
    if (!v.booter_disk.empty()) l.add("Booter Disk", v.booter_disk);
    if (!v.recovery_disk.empty()) l.add("Recovery Disk", v.recovery_disk);
    l.add("Media Type", "Generic");
    l.add("Protocol", v.internal ? "PCI-Express" : "USB");
    l.add("SMART Status", v.internal ? "Verified" : "Not Supported");
    // One uuid fills both UUID lines.
    l.add("Volume UUID", v.uuid);
    l.add("Disk / Partition UUID", v.uuid);
    l.add_break();
    // A value with colons of its own, as listings do have.
    l.add("Volume Created", "2024-03-18 09:41:07 +0000");
    l.add_break();
    l.add("Disk Size", size);
    l.add("Device Block Size", "4096 Bytes");
    l.add_break();
    l.add("Container Total Space", size);
    l.add("Container Free Space", free_space);
    l.add("Allocation Block Size", "4096 Bytes");
    l.add_break();
    l.add("Media OS Use Only", "No");
    l.add("Media Read-Only", snapshot ? "Yes" : "No");
    l.add("Volume Read-Only", "Not applicable (not mounted)");
    l.add_break();
    add_location(l, v.internal);
    // Header lines end in their colon, with no value after it.
    l.add(snapshot ? "This disk is an APFS Volume Snapshot.  APFS Snapshot Information"
                   : "This disk is an APFS Volume.  APFS Information",
          "");
    l.add("APFS Container", v.container);
    l.add("APFS Physical Store", v.physical_store);
    // Only non-system volumes carry a "Role" line, since an empty role is what marks a system
    // volume.
    if (!system) l.add("Role", v.role);
    l.add("Fusion Drive", "No");
    // Appended after "Fusion Drive" here, though kKeyOrder puts it before "APFS Container"; set()
    // on an existing key keeps this place.
    if (!v.group_uuid.empty()) l.add("APFS Volume Group", v.group_uuid);
    l.add("Encrypted", "No");
    // "FileVault" and the three snapshot keys are absent from kKeyOrder, so set() ranks them after
    // every known key.
    l.add("FileVault", "No");
    // An explicit sealed value wins; otherwise Yes for a snapshot, No for any other volume.
    l.add("Sealed", !v.sealed.empty() ? v.sealed : snapshot ? "Yes" : "No");
    l.add("Locked", "No");
    if (snapshot) {
        l.add("APFS Snapshot", "Yes");
        l.add("APFS Snapshot Name", "com.apple.os.update-8C2E4A6B0D1F4E3A9B5C7D9F1A3C5E02");
        l.add("APFS Snapshot UUID", v.snapshot_uuid);
    }
    l.add_break();
    return l;
}

Listing describe_container(const std::string& devid, const std::string& uuid,
                           const std::string& physical_store, bool internal) {
    Listing l;
    l.add("Device Identifier", devid);
    l.add("Device Node", "/dev/" + devid);
    // The container is its own whole disk, so "Part of Whole" names devid itself.
    l.add("Whole", "Yes");
    l.add("Part of Whole", devid);
    l.add("Device / Media Name", "AppleAPFSMedia");
    l.add_break();
    // A container has no file system, so the mount lines read "Not applicable" and World::mount
    // refuses whole disks.
    l.add("Volume Name", "Not applicable (no file system)");
    l.add("Mounted", "Not applicable (no file system)");
    l.add("File System", "None");
    l.add_break();
    l.add("Content (IOContent)", "EF57347C-0000-11AA-AA11-00306543ECAC");
    l.add("OS Can Be Installed", "No");
    l.add("Media Type", "Generic");
    l.add("Protocol", internal ? "PCI-Express" : "USB");
    l.add("SMART Status", internal ? "Verified" : "Not Supported");
    l.add("Disk / Partition UUID", uuid);
    l.add_break();
    l.add("Disk Size", disk_size(internal));
    l.add("Device Block Size", "4096 Bytes");
    l.add_break();
    l.add("Media OS Use Only", "No");
    l.add("Media Read-Only", "No");
    l.add("Volume Read-Only", "Not applicable (no file system)");
    l.add_break();
    add_location(l, internal);
    l.add("This disk is an APFS Container.  APFS Information", "");
    l.add("APFS Physical Store", physical_store);
    l.add("Fusion Drive", "No");
    l.add_break();
    return l;
}

std::string read_only_when_mounted(const Listing& info) {
    // Only an exact "Yes" counts, so a mounted snapshot reports read-only while any other volume,
    // including one whose listing lacks the line, gives "No".
    return info.get("APFS Snapshot") == "Yes" ? "Yes (read-only mount flag set)" : "No";
}

}  // namespace vxsim
