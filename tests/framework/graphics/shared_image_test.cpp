/*
 * Exercises the reference counting and ownership rules of SharedImageHandle against a real
 * ImageRegistry. Handles to a registry record share its count, and the last release only marks the
 * registry dirty; CleanSharedImages then removes the record and its image. A handle can instead
 * hold an image outside any record, and there a flag on the handle decides who deletes it. Each
 * test builds its own registry, declared before the handles so that it outlives them.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/shared_image.hpp"

using namespace Orvo;

TEST(SharedImageHandle, CopiesCountReferencesAndNeverOwn) {
    ImageRegistry registry;
    SharedImageHandle a = registry.FindOrAddSharedImage("x", "", nullptr);
    ASSERT_NE(a.sharedImage, nullptr);
    EXPECT_EQ(a.sharedImage->refCount.load(), 1);
    {
        SharedImageHandle b(a);
        EXPECT_EQ(a.sharedImage->refCount.load(), 2);
        SharedImageHandle c;
        c = b;
        EXPECT_EQ(a.sharedImage->refCount.load(), 3);
        // Self-assignment must leave the count as it was. On a sole handle, a release that reached
        // zero first would mark the registry for cleanup.
        c = c;
        EXPECT_EQ(a.sharedImage->refCount.load(), 3);
    }
    EXPECT_EQ(a.sharedImage->refCount.load(), 1);
    EXPECT_FALSE(registry.AreSharedImagesDirty());
}

TEST(SharedImageHandle, LastReleaseMarksCleanupOnceAndRecordStaysUntilCleanPass) {
    ImageRegistry registry;
    bool isNew = false;
    SharedImageHandle a = registry.FindOrAddSharedImage("Hero", "v", &isNew);
    EXPECT_TRUE(isNew);
    // The record takes over this image: nothing here deletes it, and the clean pass below does.
    a.sharedImage->image = new MemoryImage(&registry);
    MemoryImage* image = a.sharedImage->image;
    SharedImageHandle b = a;
    EXPECT_EQ(b.Get(), image);

    // The count goes from 2 to 1, which is not enough to request cleanup; b's release takes it to
    // 0.
    a.Release();
    EXPECT_FALSE(registry.AreSharedImagesDirty());
    b.Release();
    EXPECT_TRUE(registry.AreSharedImagesDirty());
    EXPECT_EQ(registry.GetSharedImageCount(), 1u);
    EXPECT_TRUE(registry.HasMemoryImage(image));

    // After this call, image points to a deleted object and must not be dereferenced.
    registry.CleanSharedImages();
    EXPECT_FALSE(registry.AreSharedImagesDirty());
    EXPECT_EQ(registry.GetSharedImageCount(), 0u);
    EXPECT_FALSE(registry.HasMemoryImage(image));
}

TEST(SharedImageHandle, NamesDifferingInCaseShareOneRecord) {
    ImageRegistry registry;
    bool isNew = true;
    SharedImageHandle a = registry.FindOrAddSharedImage("!made", "big", &isNew);
    EXPECT_TRUE(isNew);
    SharedImageHandle b = registry.FindOrAddSharedImage("!MADE", "BIG", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(a.sharedImage, b.sharedImage);
    EXPECT_EQ(a.sharedImage->refCount.load(), 2);
    // The second string is part of the key, so the same name with another variant gets its own
    // record.
    SharedImageHandle c = registry.FindOrAddSharedImage("!made", "small", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(c.sharedImage, a.sharedImage);
}

TEST(SharedImageHandle, UnsharedImageOwnershipStaysWithTheOwner) {
    ImageRegistry registry;
    MemoryImage* image = new MemoryImage(&registry);
    {
        SharedImageHandle owner;
        // The flag is set before the image is assigned, and assigning a raw pointer keeps it.
        owner.SetOwnsUnshared(true);
        owner = image;
        EXPECT_EQ(owner.Get(), image);
        EXPECT_TRUE(owner.ownsUnshared);
        {
            // A copy sees the image without inheriting ownership. If it did, leaving this scope
            // would delete the image while owner still held it.
            SharedImageHandle copy(owner);
            EXPECT_FALSE(copy.ownsUnshared);
            EXPECT_EQ(static_cast<MemoryImage*>(copy), image);
        }
        EXPECT_TRUE(registry.HasMemoryImage(image));
    }
    // The owner deleted it.
    EXPECT_EQ(registry.GetImageCount(), 0u);

    SharedImageHandle empty;
    EXPECT_EQ(empty.Get(), nullptr);
}

TEST(SharedImageHandle, CountsStayExactAcrossThreads) {
    ImageRegistry registry;
    SharedImageHandle root = registry.FindOrAddSharedImage("shared", "", nullptr);
    auto work = [&root] {
        for (int i = 0; i < 20000; ++i) {
            // Each pass takes two references and drops both, 120,000 in all over three threads.
            // root keeps its own, so the count moves between 1 and 7, never reaching zero, and a
            // lost update would show in the final value.
            SharedImageHandle copy(root);
            SharedImageHandle other;
            other = copy;
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(root.sharedImage->refCount.load(), 1);
    EXPECT_FALSE(registry.AreSharedImagesDirty());
}
