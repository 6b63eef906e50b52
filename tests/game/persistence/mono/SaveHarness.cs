// The save record as the original game declares it, and a driver that writes and reads save
// files with the runtime's own binary formatter, for the peer tests and the fuzz corpus.
//
// Input: one command per line.
//   write PATH MODE RECORD   serialize RECORD to PATH; MODE "shared" makes equal strings one
//                            object (as the game's ids are), "distinct" gives each its own
//   read PATH                deserialize PATH and print the record
//   other PATH               serialize an object of another class to PATH
// Output: one line per command: "ok", "ok RECORD", "other TYPENAME" or "error MESSAGE".
// RECORD: Version Level CoinsBits WeightBits HighScore SpeedUp InCome AddMergable Item Players Shop
// with the floats as 8 hex digits of their bits; Item is "-" for null or "s" + hex UTF-8; a list
// is "-" for null or CAPACITY ":" and its strings, each "x" + hex UTF-8, joined by ","; CAPACITY
// "d" (write only) means a list filled by Add from empty.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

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

[Serializable]
public class OtherRecord {
    public int Value = 7;
}

public static class SaveHarness {
    static bool shared;
    static Dictionary<string, string> pool = new Dictionary<string, string>();

    static string Text(string hex) {
        var bytes = new byte[hex.Length / 2];
        for (int i = 0; i < bytes.Length; i++) bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
        string s = Encoding.UTF8.GetString(bytes);
        if (!shared) return new string(s.ToCharArray());
        string known;
        if (pool.TryGetValue(s, out known)) return known;
        pool[s] = s;
        return s;
    }

    static string Hex(string s) {
        var sb = new StringBuilder();
        foreach (byte b in Encoding.UTF8.GetBytes(s)) sb.Append(b.ToString("x2"));
        return sb.ToString();
    }

    static float Float(string bits) {
        return BitConverter.ToSingle(BitConverter.GetBytes(Convert.ToUInt32(bits, 16)), 0);
    }

    static string Bits(float f) {
        return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8");
    }

    static List<string> ParseList(string field) {
        if (field == "-") return null;
        int colon = field.IndexOf(':');
        string cap = field.Substring(0, colon);
        string rest = field.Substring(colon + 1);
        var list = cap == "d" ? new List<string>() : new List<string>(int.Parse(cap));
        if (rest.Length > 0)
            foreach (string item in rest.Split(',')) list.Add(Text(item.Substring(1)));
        return list;
    }

    static string FormatList(List<string> list) {
        if (list == null) return "-";
        var parts = new List<string>();
        foreach (string s in list) parts.Add(s == null ? "null" : "x" + Hex(s));
        return list.Capacity + ":" + string.Join(",", parts);
    }

    static GameData Parse(string[] f, int at) {
        var g = new GameData();
        g.Version = int.Parse(f[at]);
        g.Level = int.Parse(f[at + 1]);
        g.Coins = Float(f[at + 2]);
        g.Weight = Float(f[at + 3]);
        g.HighScore = int.Parse(f[at + 4]);
        g.SpeedUp = int.Parse(f[at + 5]);
        g.InCome = int.Parse(f[at + 6]);
        g.AddMergable = int.Parse(f[at + 7]);
        g.LastActivatedItem = f[at + 8] == "-" ? null : Text(f[at + 8].Substring(1));
        g.UnlockedPlayers = ParseList(f[at + 9]);
        g.UnlockedShopItems = ParseList(f[at + 10]);
        return g;
    }

    static string Format(GameData g) {
        return string.Join(" ", new string[] {
            g.Version.ToString(), g.Level.ToString(), Bits(g.Coins), Bits(g.Weight), g.HighScore.ToString(),
            g.SpeedUp.ToString(), g.InCome.ToString(), g.AddMergable.ToString(),
            g.LastActivatedItem == null ? "-" : "s" + Hex(g.LastActivatedItem),
            FormatList(g.UnlockedPlayers), FormatList(g.UnlockedShopItems) });
    }

    static string Run(string line) {
        string[] f = line.Split(' ');
        var formatter = new BinaryFormatter();
        switch (f[0]) {
            case "write": {
                shared = f[2] == "shared";
                pool.Clear();
                GameData g = Parse(f, 3);
                using (var file = File.Create(f[1])) formatter.Serialize(file, g);
                return "ok";
            }
            case "other": {
                using (var file = File.Create(f[1])) formatter.Serialize(file, new OtherRecord());
                return "ok";
            }
            case "read": {
                object o;
                using (var file = File.OpenRead(f[1])) o = formatter.Deserialize(file);
                var g = o as GameData;
                if (g == null) return "other " + (o == null ? "null" : o.GetType().FullName);
                return "ok " + Format(g);
            }
        }
        return "error unknown command " + f[0];
    }

    public static int Main(string[] args) {
        string line;
        while ((line = Console.In.ReadLine()) != null) {
            if (line.Length == 0) continue;
            string answer;
            try {
                answer = Run(line);
            } catch (Exception e) {
                answer = "error " + e.GetType().Name + ": " + e.Message.Replace('\n', ' ').Replace('\r', ' ');
            }
            Console.Out.WriteLine(answer);
        }
        return 0;
    }
}

}
