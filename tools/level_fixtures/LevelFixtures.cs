// Writes level-data fixtures with the runtime's own binary object-graph
// serializer, so our reader is checked against bytes we did not write.
//   mono level_fixtures.exe write OUTDIR   one NAME.bin and NAME.expected.json per case
//   mono level_fixtures.exe read FILE      deserializes FILE and prints it (checks our writer)
// The expected files hold floats as their 32-bit patterns so comparisons are exact.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public class LevelDataMngr {
  [Serializable]
  public class LevelData {
    public List<ColorData> colorDatas = new List<ColorData>();
    public List<ColorSensorData> sensorDatas = new List<ColorSensorData>();
  }
  [Serializable]
  public class ColorData {
    public List<ColorSerializer> colors = new List<ColorSerializer>();
  }
  [Serializable]
  public class ColorSensorData {
    public int colorIndex;
    public Vector3Serializer localPosition;
    public ColorSensorData(int clrdidx, Vector3Serializer pos) { colorIndex = clrdidx; localPosition = pos; }
  }
  [Serializable]
  public struct Vector3Serializer {
    public float x, y, z;
    public Vector3Serializer(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
  }
  [Serializable]
  public struct ColorSerializer {
    public float r, g, b, a;
    public ColorSerializer(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
  }
}

// Every primitive, strings, boxed values and the array shapes, so the reader
// is checked beyond what level files use.
[Serializable]
public class AllKinds {
  public bool t = true;
  public byte u8 = 200;
  public sbyte s8 = -100;
  public char ch = '\u00e9';
  public char ch3 = '\u20ac';
  public decimal dec = -1.5m;
  public double d = -2.25;
  public short i16 = -30000;
  public int i32 = -7;
  public long i64 = long.MinValue;
  public float f = 0.1f;
  public TimeSpan ts = TimeSpan.FromSeconds(90);
  public DateTime dt = new DateTime(2020, 1, 2, 3, 4, 5, DateTimeKind.Utc);
  public ushort u16 = 65535;
  public uint u32 = 4000000000;
  public ulong u64 = ulong.MaxValue;
  public string s = "h\u00e9llo";
  public string nothing = null;
  public object boxed = 42;
  public object boxedD = 2.5;
  public int[] ints = { 1, -2, 3 };
  public string[] strs = { "a", null, "a" };
  public object[] objs = { 1, "x", null, null, null };
  public int[,] grid = { { 1, 2, 3 }, { 4, 5, 6 } };
  public int[][] jag = { new int[] { 1 }, null, new int[] { 2, 3 } };
  public LevelDataMngr.Vector3Serializer v = new LevelDataMngr.Vector3Serializer(1, 2, 3);
  public List<string> names = new List<string> { "p", "q" };
}

public static class LevelFixtures {
  static LevelDataMngr.ColorSerializer C(float r, float g, float b, float a) { return new LevelDataMngr.ColorSerializer(r, g, b, a); }
  static LevelDataMngr.ColorSensorData S(int i, float x, float y, float z) {
    return new LevelDataMngr.ColorSensorData(i, new LevelDataMngr.Vector3Serializer(x, y, z));
  }
  static LevelDataMngr.ColorData Group(params LevelDataMngr.ColorSerializer[] cs) {
    var d = new LevelDataMngr.ColorData();
    d.colors.AddRange(cs);
    return d;
  }

  static string Bits(float f) { return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString(); }

  // [[ [r,g,b,a], ... ] or null, ...] and [[index, x, y, z], ...], floats as bit patterns.
  static string Expected(LevelDataMngr.LevelData d) {
    var sb = new StringBuilder();
    sb.Append("{\"colorDatas\":");
    if (d.colorDatas == null) sb.Append("null");
    else {
      sb.Append("[");
      for (int i = 0; i < d.colorDatas.Count; ++i) {
        if (i > 0) sb.Append(",");
        var g = d.colorDatas[i];
        if (g == null) { sb.Append("null"); continue; }
        if (g.colors == null) { sb.Append("\"nolist\""); continue; }
        sb.Append("[");
        for (int j = 0; j < g.colors.Count; ++j) {
          var c = g.colors[j];
          if (j > 0) sb.Append(",");
          sb.Append("[" + Bits(c.r) + "," + Bits(c.g) + "," + Bits(c.b) + "," + Bits(c.a) + "]");
        }
        sb.Append("]");
      }
      sb.Append("]");
    }
    sb.Append(",\"sensorDatas\":");
    if (d.sensorDatas == null) sb.Append("null");
    else {
      sb.Append("[");
      for (int i = 0; i < d.sensorDatas.Count; ++i) {
        if (i > 0) sb.Append(",");
        var s = d.sensorDatas[i];
        if (s == null) { sb.Append("null"); continue; }
        var p = s.localPosition;
        sb.Append("[" + s.colorIndex + "," + Bits(p.x) + "," + Bits(p.y) + "," + Bits(p.z) + "]");
      }
      sb.Append("]");
    }
    sb.Append("}");
    return sb.ToString();
  }

  static void Write(string dir, string name, object root) {
    using (var f = File.Create(Path.Combine(dir, name + ".bin"))) new BinaryFormatter().Serialize(f, root);
    var level = root as LevelDataMngr.LevelData;
    string expected = level != null ? Expected(level) : "{\"root\":\"" + (root == null ? "null" : root.GetType().FullName) + "\"}";
    File.WriteAllText(Path.Combine(dir, name + ".expected.json"), expected + "\n");
  }

  static void WriteAll(string dir) {
    Directory.CreateDirectory(dir);

    Write(dir, "empty", new LevelDataMngr.LevelData());

    var basic = new LevelDataMngr.LevelData();
    basic.colorDatas.Add(Group(C(1, 0, 0, 1), C(0, 1, 0, 1)));
    basic.colorDatas.Add(Group(C(0.25f, 0.5f, 0.75f, 0.5f)));
    basic.colorDatas.Add(Group());
    basic.sensorDatas.Add(S(0, 1.5f, -2, 3.25f));
    basic.sensorDatas.Add(S(2, 0.1f, 0.2f, 0.3f));
    basic.sensorDatas.Add(S(1, -10, 100, 1000));
    Write(dir, "basic", basic);

    // One ColorData in two slots, and one colour list owned by two ColorData.
    var shared = new LevelDataMngr.LevelData();
    var g0 = Group(C(0.1f, 0.2f, 0.3f, 0.4f));
    var g1 = new LevelDataMngr.ColorData();
    var g2 = new LevelDataMngr.ColorData();
    g2.colors = g1.colors;
    g1.colors.Add(C(0.9f, 0.8f, 0.7f, 0.6f));
    g1.colors.Add(C(0.5f, 0.5f, 0.5f, 0.5f));
    shared.colorDatas.Add(g0);
    shared.colorDatas.Add(g1);
    shared.colorDatas.Add(g0);
    shared.colorDatas.Add(g2);
    var s0 = S(3, 1, 2, 3);
    shared.sensorDatas.Add(s0);
    shared.sensorDatas.Add(S(1, 4, 5, 6));
    shared.sensorDatas.Add(s0);
    Write(dir, "shared", shared);

    // Null lists; class lists whose spare capacity holds runs of nulls.
    var nulls = new LevelDataMngr.LevelData();
    nulls.colorDatas = null;
    nulls.sensorDatas = new List<LevelDataMngr.ColorSensorData>(300);
    for (int i = 0; i < 3; ++i) nulls.sensorDatas.Add(S(i, i, -i, 0.5f * i));
    Write(dir, "nulls", nulls);

    var nolist = new LevelDataMngr.LevelData();
    var open = new LevelDataMngr.ColorData();
    open.colors = null;
    nolist.colorDatas.Add(Group(C(1, 1, 1, 1)));
    nolist.colorDatas.Add(open);
    nolist.sensorDatas = null;
    Write(dir, "nullcolors", nolist);

    // _size below capacity: the arrays carry stale entries past the size.
    var cap = new LevelDataMngr.LevelData();
    var big = new LevelDataMngr.ColorData();
    big.colors = new List<LevelDataMngr.ColorSerializer>(16);
    for (int i = 0; i < 10; ++i) big.colors.Add(C(i, i + 1, i + 2, i + 3));
    big.colors.RemoveRange(3, 7);  // entries 3..9 are cleared but stay in the array
    cap.colorDatas.Add(big);
    for (int i = 0; i < 5; ++i) cap.sensorDatas.Add(S(i, i, i, i));
    cap.sensorDatas.RemoveAt(4);
    cap.sensorDatas.RemoveAt(3);
    Write(dir, "capacity", cap);

    var ext = new LevelDataMngr.LevelData();
    ext.colorDatas.Add(Group(C(-0.0f, float.NaN, float.PositiveInfinity, float.NegativeInfinity),
                             C(float.MaxValue, float.MinValue, float.Epsilon, -float.Epsilon),
                             C(1.17549435e-38f, 0.1f, 16777217f, 3.4e38f)));
    ext.sensorDatas.Add(S(int.MinValue, float.MaxValue, -0.0f, float.Epsilon));
    ext.sensorDatas.Add(S(int.MaxValue, float.NaN, float.NegativeInfinity, 1e-30f));
    ext.sensorDatas.Add(S(-1, 0, 0, 0));
    Write(dir, "extreme", ext);

    // Enough records that class metadata is reused by id many times over.
    var many = new LevelDataMngr.LevelData();
    var rnd = new Random(7);
    for (int i = 0; i < 40; ++i) {
      var g = new LevelDataMngr.ColorData();
      int n = rnd.Next(0, 12);
      for (int j = 0; j < n; ++j) g.colors.Add(C((float)rnd.NextDouble(), (float)rnd.NextDouble(), (float)rnd.NextDouble(), 1));
      many.colorDatas.Add(g);
    }
    for (int i = 0; i < 150; ++i)
      many.sensorDatas.Add(S(rnd.Next(0, 40), (float)(rnd.NextDouble() * 20 - 10), (float)rnd.NextDouble() * 5, (float)(rnd.NextDouble() * 200)));
    Write(dir, "many", many);

    var withNullGroup = new LevelDataMngr.LevelData();
    withNullGroup.colorDatas.Add(Group(C(1, 0, 0, 1)));
    withNullGroup.colorDatas.Add(null);
    Write(dir, "nullgroup", withNullGroup);

    Write(dir, "colordata_root", Group(C(1, 1, 1, 1)));
    Write(dir, "string_root", "level");
    Write(dir, "int_array_root", new int[] { 1, 2, 3 });
    Write(dir, "allkinds", new AllKinds());
  }

  public static int Main(string[] args) {
    if (args.Length == 2 && args[0] == "write") { WriteAll(args[1]); return 0; }
    if (args.Length == 2 && args[0] == "read") {
      using (var f = File.OpenRead(args[1])) {
        object o = new BinaryFormatter().Deserialize(f);
        var level = o as LevelDataMngr.LevelData;
        Console.WriteLine(level != null ? Expected(level) : "root: " + (o == null ? "null" : o.GetType().FullName));
      }
      return 0;
    }
    Console.Error.WriteLine("usage: level_fixtures.exe write OUTDIR | read FILE");
    return 2;
  }
}
