// Times the runtime's binary formatter on the record of bench/SaveBench.cpp (TypicalRecord),
// encoding to and decoding from memory. Prints "encode_ns N" and "decode_ns N" per operation.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

namespace ZPEngine.Scripts.Managers {

[Serializable]
public class GameData {
    public int Version = 1;
    public int Level = 1;
    public float Coins;
    public float Weight;
    public int HighScore;
    public int SpeedUp;
    public int InCome;
    public int AddMergable;
    public string LastActivatedItem;
    public List<string> UnlockedPlayers;
    public List<string> UnlockedShopItems;
}

public static class SaveMonoBench {
    static double Time(Action action) {
        for (int i = 0; i < 2000; i++) action();  // warm up the JIT
        int n = 1000;
        for (;;) {
            var watch = Stopwatch.StartNew();
            for (int i = 0; i < n; i++) action();
            watch.Stop();
            if (watch.Elapsed.TotalSeconds >= 0.5) return watch.Elapsed.TotalMilliseconds * 1e6 / n;
            n *= 2;
        }
    }

    public static void Main() {
        var d = new GameData {
            Level = 12, Coins = 15234.75f, Weight = 87.5f, HighScore = 3, SpeedUp = 9, InCome = 14, AddMergable = 4,
            LastActivatedItem = "Burger",
            UnlockedPlayers = new List<string> { "Default", "Chef" },
            UnlockedShopItems = new List<string> { "Apple", "Banana", "Donut", "Pizza", "Burger", "Cake", "IceCream", "Sushi" },
        };
        var formatter = new BinaryFormatter();
        var buffer = new MemoryStream();
        formatter.Serialize(buffer, d);
        byte[] bytes = buffer.ToArray();
        double encode = Time(() => { var s = new MemoryStream(1024); formatter.Serialize(s, d); });
        double decode = Time(() => { formatter.Deserialize(new MemoryStream(bytes)); });
        Console.WriteLine("bytes " + bytes.Length);
        Console.WriteLine("encode_ns " + encode.ToString("F0"));
        Console.WriteLine("decode_ns " + decode.ToString("F0"));
    }
}

}
